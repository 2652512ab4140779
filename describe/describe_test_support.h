// Helpers for describe's tests and its fuzz target. Header-only.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "appended_help.h"
#include "banner.h"
#include "cdr_reader.h"
#include "dispatch.h"
#include "dos_env.h"
#include "dos_error.h"
#include "dos_path.h"
#include "file_ops.h"
#include "headless_console.h"
#include "module_readers.h"
#include "test_support.h"

namespace describe::testing {

// Runs `body` and gives the code it ended the program with (0 when it returned).
inline int exit_code_of(const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const dos::ProgramExit& e) {
    return e.code;
  }
}

inline std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// The whole file at `path`, read in one piece (the test executables are large).
inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string s(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  return s;
}

// A DOS executable header of `pages` 512-byte pages with `last_page` bytes in the
// last one, padded with zeros to `file_image` bytes.
inline std::string mz_header(std::uint16_t last_page, std::uint16_t pages, std::size_t file_image) {
  std::string s(file_image, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  s[2] = static_cast<char>(last_page & 0xff);
  s[3] = static_cast<char>(last_page >> 8);
  s[4] = static_cast<char>(pages & 0xff);
  s[5] = static_cast<char>(pages >> 8);
  return s;
}

// One fuzz case for describe, shared by the libFuzzer target and the generated-corpus
// test: the first byte picks what runs (a reader, the dispatch, the help block or the
// banner), the rest is its input. The result is checked against a model of the
// expected bytes; nothing may be written but the description file.

enum Mode : std::uint8_t { kMod, kXm, kS3m, kCdr, kDispatch, kHelp, kBanner, kModes };

inline std::vector<std::string> directory_entries() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(".")) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

inline void clear_directory() {
  for (const std::string& n : directory_entries()) ::unlink(n.c_str());
}

inline int run_exit_code(void (*body)(std::string, std::string), const std::string& a,
                         const std::string& b) {
  try {
    body(a, b);
    return 0;
  } catch (const dos::ProgramExit& e) {
    return e.code;
  }
}

// The expected description of `input`, or nothing (exit 100 expected) when the file
// ends before the bytes its reader needs. `created` tells whether the description file
// has been created anew by the time of that stop.
struct Expected {
  bool whole = false;
  bool created = false;
  std::string text;
};

inline Expected expected_module(const NameField& f, const std::string& input) {
  Expected e;
  e.created = true;
  if (input.size() < static_cast<std::size_t>(f.skipped + f.length)) return e;
  e.whole = true;
  e.text = f.prefix;
  for (int i = f.skipped; i < f.skipped + f.length; ++i) {
    if (input[static_cast<std::size_t>(i)] != '\0')
      e.text.push_back(input[static_cast<std::size_t>(i)]);
  }
  return e;
}

inline Expected expected_cdr(const std::string& input) {
  Expected e;
  if (input.size() < 42) return e;
  e.created = true;
  if (input.compare(0, 4, "RIFF") != 0) {
    e.whole = true;
    e.text = "[00] CDR - neidentifikovany format\r\n";
    return e;
  }
  const std::size_t first_end = input.find('\0', 42);
  if (first_end == std::string::npos) return e;
  const std::size_t second_end = input.find('\0', first_end + 1);
  if (second_end == std::string::npos) return e;
  e.whole = true;
  e.text = "[00] CDR: " + input.substr(42, first_end - 42) + "\r\n" +
           input.substr(first_end + 1, second_end - first_end - 1);
  return e;
}

inline std::string check_description(const Expected& e, int code, const std::string& old_text) {
  if (e.whole) {
    if (code != 0) return "exit " + std::to_string(code) + " for a whole file";
    std::string got;
    try {
      got = dos::testing::read_file("FILE_ID.DIZ");
    } catch (...) {
      return "no description file";
    }
    if (got != e.text) return "description differs";
    return "";
  }
  if (code != 100) return "exit " + std::to_string(code) + " for a short file";
  if (!e.created && dos::testing::read_file("FILE_ID.DIZ") != old_text) {
    return "description touched before the head was read";
  }
  return "";
}

inline std::string check_only(const std::set<std::string>& allowed) {
  for (const std::string& n : directory_entries()) {
    if (allowed.count(n) == 0) return "unexpected file " + n;
  }
  return "";
}

// Text cut at the first NUL (or `max` bytes), printable bytes only, for the banner.
inline std::string take_text(const std::string& in, std::size_t& pos, std::size_t max) {
  std::string out;
  while (pos < in.size() && in[pos] != '\0' && out.size() < max) {
    const unsigned char c = static_cast<unsigned char>(in[pos++]);
    out.push_back(static_cast<char>(c < 32 ? c + 32 : c));
  }
  if (pos < in.size()) ++pos;
  return out;
}

// Runs one case in the current directory, which it empties first. "" when all held.
inline std::string run_fuzz_case(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return "";
  clear_directory();
  const Mode mode = static_cast<Mode>(data[0] % kModes);
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string old_text = "old description";
  dos::testing::write_file("FILE_ID.DIZ", old_text);

  switch (mode) {
    case kMod:
    case kXm:
    case kS3m:
    case kCdr: {
      dos::testing::write_file("INPUT.BIN", input);
      static constexpr Reader kReaders[] = {describe_mod, describe_xm, describe_s3m, describe_cdr};
      const int code = run_exit_code(kReaders[mode], "INPUT.BIN", "FILE_ID.DIZ");
      const Expected e = mode == kMod   ? expected_module(kModField, input)
                         : mode == kXm  ? expected_module(kXmField, input)
                         : mode == kS3m ? expected_module(kS3mField, input)
                                        : expected_cdr(input);
      std::string problem = check_description(e, code, old_text);
      if (problem.empty() && dos::testing::read_file("INPUT.BIN") != input)
        problem = "input changed";
      if (problem.empty()) problem = check_only({"INPUT.BIN", "FILE_ID.DIZ"});
      return problem;
    }
    case kDispatch: {
      // The first parameter: up to a NUL, kept to names of this directory.
      std::size_t pos = 0;
      std::string name;
      while (pos < input.size() && input[pos] != '\0' && name.size() < 24) {
        const char c = input[pos++];
        if (c == '/' || c == '\\' || c == ':') continue;
        name.push_back(c);
      }
      if (pos < input.size()) ++pos;
      const std::string contents = input.substr(pos);
      dos::testing::write_file("PROG.EXE",
                               "MZ\x06\x00\x01\x00"
                               "help");
      const bool storable =
          !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
      if (storable && name != "FILE_ID.DIZ" && name != "PROG.EXE") {
        dos::testing::write_file(name, contents);
      }
      dos::HeadlessConsole console;
      dos::set_params({name}, "PROG.EXE");
      int code = 0;
      try {
        describe_main();
      } catch (const dos::ProgramExit& e) {
        code = e.code;
      }
      if (is_usage_request(name)) {
        if (code != 8) return "usage exit " + std::to_string(code);
        return check_only({name, "FILE_ID.DIZ", "PROG.EXE"});
      }
      const std::string ext = dos::split_path(dos::ascii_upper(name)).ext;
      const Reader reader = reader_for_extension(ext);
      if (reader == nullptr) {
        if (code != 0) return "exit " + std::to_string(code) + " without a reader";
        if (dos::testing::read_file("FILE_ID.DIZ") != old_text) return "description touched";
        return check_only({name, "FILE_ID.DIZ", "PROG.EXE"});
      }
      if (name == "FILE_ID.DIZ" || name == "PROG.EXE") return "";  // the fixture's own files
      const Expected e = reader == describe_cdr   ? expected_cdr(contents)
                         : reader == describe_mod ? expected_module(kModField, contents)
                         : reader == describe_xm  ? expected_module(kXmField, contents)
                                                  : expected_module(kS3mField, contents);
      std::string problem = check_description(e, code, old_text);
      if (problem.empty()) problem = check_only({name, "FILE_ID.DIZ", "PROG.EXE"});
      return problem;
    }
    case kHelp: {
      dos::testing::write_file("OWN.EXE", input);
      const ReadAt read_at = [&input](std::uint64_t offset, unsigned char* out, std::size_t n) {
        if (offset > input.size() || n > input.size() - offset) return false;
        std::memcpy(out, input.data() + offset, n);
        return true;
      };
      const std::uint64_t start = image_size(read_at, input.size());
      if (start > input.size()) return "image beyond the file";
      dos::HeadlessConsole console;
      dos::set_params({}, "OWN.EXE");
      try {
        print_appended_help();
      } catch (const dos::ProgramExit& e) {
        return "help exit " + std::to_string(e.code);
      }
      return check_only({"OWN.EXE", "FILE_ID.DIZ"});
    }
    case kBanner: {
      std::size_t pos = 0;
      const std::string title = take_text(input, pos, 100);
      const std::string year = take_text(input, pos, 100);
      const std::string number = take_text(input, pos, 100);
      dos::HeadlessConsole console;
      std::size_t longest = 0;
      set_frame_watcher(
          [&longest](const std::string& f) { longest = std::max(longest, f.size()); });
      play_banner(title, year, number);
      set_frame_watcher(nullptr);
      if (longest > 79) return "frame wider than the row";
      if (console.screen().cursor_row != 2 || console.screen().cursor_column != 1) {
        return "cursor not at the start of the next row";
      }
      if (console.backend().current_tone != 0) return "speaker left on";
      return "";
    }
    default:
      return "";
  }
}

}  // namespace describe::testing
