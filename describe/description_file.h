// The description file that every reader writes: created anew (a file of that name
// loses its former content), written through a buffer, and refused when it is the very
// file being described (creating it would empty the input before it is read).
//
// An existing file is overwritten from its start and then cut to the length written,
// which leaves the same bytes as emptying it first but spares the file system freeing
// and allocating its blocks again on every run.
#pragma once

#include <sys/types.h>

#include <string>

namespace describe {

// Exit code of the refusal above (the family of "access denied").
constexpr int kSameFileExit = 5;

class DescriptionFile {
 public:
  DescriptionFile() = default;
  // After a fatal stop: what was written so far goes out, without reports.
  ~DescriptionFile();
  DescriptionFile(const DescriptionFile&) = delete;
  DescriptionFile& operator=(const DescriptionFile&) = delete;

  // Creates `desc_name` anew. `input_host_path` is the file being described: when
  // `desc_name` reaches the same file (another spelling, a hard or symbolic link), a
  // message goes to standard error and the program ends with kSameFileExit before
  // anything is created. Failures are fatal: 3 for a missing directory, 5 for a
  // directory or a read-only file of that name, and the mapped code otherwise.
  void create(const std::string& desc_name, const std::string& input_host_path);

  void write(const std::string& bytes);
  void write_byte(char byte);

  // Writes the rest, cuts the file to the length written and closes it; a failure is
  // fatal (101 for a full disk).
  void close();

 private:
  bool flush();

  std::string name_;
  int fd_ = -1;
  std::string buffer_;
  bool failed_ = false;
  bool regular_ = false;
  off_t old_size_ = 0;  // size of the former content
};

}  // namespace describe
