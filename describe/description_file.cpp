#include "description_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "dos_error.h"
#include "dos_path.h"

namespace describe {

bool same_host_file(const std::string& host_a, const std::string& host_b) {
  if (host_a.empty() || host_b.empty()) return false;
  struct stat a {};
  struct stat b {};
  if (::stat(host_a.c_str(), &a) != 0 || ::stat(host_b.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void create_description(dos::TextFile& out, const std::string& desc_name,
                        const dos::RecordFile& input) {
  const dos::HostPath target = dos::to_host_path(desc_name);
  if (target.error == 0 && same_host_file(target.path, input.host_path())) {
    const std::string message =
        "describe: " + desc_name + " is the file being described; nothing was written.\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, message.data(), message.size());
    dos::end_program(kSameFileExit);
  }
  out.open_write(desc_name);
}

}  // namespace describe
