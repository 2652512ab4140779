// Small helpers shared by describe's tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "dos_error.h"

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

}  // namespace describe::testing
