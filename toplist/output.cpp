#include "output.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "cp437.h"
#include "dos_error.h"
#include "file_ops.h"
#include "shown_text.h"

namespace toplist {
namespace {

std::string* g_capture = nullptr;

// A terminal that shows UTF-8 gets the glyphs of the code-page-437 bytes (the block's
// frame, its "\xf0" marks); a file or a pipe gets the bytes themselves, as scripts and
// logs expect them.
bool glyphs_for_terminal() {
  static const bool utf8_terminal = [] {
    if (::isatty(STDOUT_FILENO) == 0) return false;
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8_terminal;
}

// `text` fit for a terminal: every control byte but CR and LF shown as "?".
std::string terminal_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    out += dos::shown_text(text.substr(at, end - at));
    if (end < text.size()) out += text[end];
    at = end + 1;
  }
  return out;
}

}  // namespace

void out_text(std::string_view text) {
  if (g_capture != nullptr) {
    g_capture->append(text);
    return;
  }
  if (::isatty(STDOUT_FILENO) != 0) {
    // The glyphs first: a code-page-437 letter from 128 to 159 is no control once it
    // is UTF-8.
    const std::string shown =
        terminal_safe(glyphs_for_terminal() ? dos::cp437_text_to_utf8(text) : std::string(text));
    std::fwrite(shown.data(), 1, shown.size(), stdout);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  if (std::fflush(stdout) != 0) {
    std::clearerr(stdout);
    dos::report_io_error(dos::dos_code_from_errno(errno, dos::kWriteError),
                         "write standard output");
  }
}

void out_line(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  out_text(line);
}

void err_line(std::string_view text) {
  std::string line = ::isatty(STDERR_FILENO) != 0 ? terminal_safe(text) : std::string(text);
  line += '\n';
  dos::write_all(STDERR_FILENO, line);
}

void set_output_capture(std::string* capture) {
  g_capture = capture;
}

}  // namespace toplist
