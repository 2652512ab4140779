#include "output.h"

#include <cerrno>
#include <cstdio>

#include "dos_error.h"

namespace toplist {
namespace {

std::string* g_capture = nullptr;

}  // namespace

void out_text(std::string_view text) {
  if (g_capture != nullptr) {
    g_capture->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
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
