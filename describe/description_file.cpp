#include "description_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos_env.h"
#include "dos_error.h"
#include "dos_path.h"

namespace describe {
namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

}  // namespace

DescriptionFile::~DescriptionFile() {
  // After a stop: a device or a descriptor written through gets what the reader wrote
  // so far; a new file that is not complete goes as the Replacement goes, and the name
  // keeps what it held.
  if (open_ && !failed_ && out_.writes_through()) {
    [[maybe_unused]] bool written = dos::write_all(out_.fd(), buffer_);
  }
}

void DescriptionFile::create(const std::string& desc_name, const std::string& input_host_path) {
  name_ = desc_name;
  const std::string place = "open " + desc_name;
  const dos::HostPath host = dos::to_host_path(desc_name);
  if (host.error != 0) {
    dos::report_io_error(dos::kPathNotFound, place);
    return;
  }
  // This test follows a link at the name: a link to the input counts as the input.
  struct stat st {};
  struct stat in {};
  if (!input_host_path.empty() && ::stat(host.path.c_str(), &st) == 0 &&
      ::stat(input_host_path.c_str(), &in) == 0 && in.st_dev == st.st_dev &&
      in.st_ino == st.st_ino) {
    const std::string message =
        "describe: " + desc_name + " is the file being described; nothing was written.\n";
    [[maybe_unused]] bool shown = dos::write_all(STDERR_FILENO, message);
    dos::end_program(kSameFileExit);
  }
  // The name the user gave as the second parameter is written through where it leads
  // to a device or an open descriptor (/dev/stdout, /dev/fd/1); the default name is the
  // program's own pick, and a link there (an uploaded archive may carry one) is replaced.
  const bool user_named = !desc_name.empty() && desc_name == dos::param_str(2);
  dos::ReplaceOptions options;
  options.policy = user_named ? dos::ReplacePolicy::kUserNamed : dos::ReplacePolicy::kReplaceAnew;
  options.write_devices = true;
  const dos::ReplaceResult begun = out_.begin(host.path, options);
  if (!begun.ok()) {
    dos::report_io_error(begun.error, place);
    return;
  }
  open_ = true;
  buffer_.reserve(256);
}

bool DescriptionFile::flush() {
  if (buffer_.empty()) return true;
  if (!dos::write_all(out_.fd(), buffer_)) {
    failed_ = true;
    dos::report_io_error(dos::dos_code_from_errno(errno, dos::kWriteError), "write " + name_);
    return false;
  }
  buffer_.clear();
  return true;
}

void DescriptionFile::write(const std::string& bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kFlushSize) flush();
}

void DescriptionFile::write_byte(char byte) {
  buffer_.push_back(byte);
  if (buffer_.size() >= kFlushSize) flush();
}

void DescriptionFile::close() {
  if (!open_) {
    dos::report_io_error(dos::kFileNotOpen, "close " + name_);
    return;
  }
  open_ = false;
  const std::string place = "close " + name_;
  if (!dos::write_all(out_.fd(), buffer_)) {
    const int err = errno;
    failed_ = true;
    buffer_.clear();
    out_.abandon();  // the name keeps what it held
    dos::report_io_error(dos::dos_code_from_errno(err, dos::kWriteError), place);
    return;
  }
  buffer_.clear();
  const dos::ReplaceResult committed = out_.commit();
  if (!committed.ok()) dos::report_io_error(committed.error, place);
}

}  // namespace describe
