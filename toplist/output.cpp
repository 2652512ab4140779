#include "output.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "cp437.h"
#include "dos_error.h"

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

}  // namespace

void out_text(std::string_view text) {
  if (g_capture != nullptr) {
    g_capture->append(text);
    return;
  }
  if (glyphs_for_terminal()) {
    const std::string shown = dos::cp437_text_to_utf8(text);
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

void set_output_capture(std::string* capture) {
  g_capture = capture;
}

}  // namespace toplist
