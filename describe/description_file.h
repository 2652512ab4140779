// The description file that every reader writes: created anew by every run, written
// through a buffer, and refused when it is the very file being described (creating it
// would empty the input before it is read).
//
// The new file is a fresh one beside the name (never opened through a link: a symbolic
// or hard link at the name is replaced and its target left alone), written, flushed
// and only then put in the name's place. So a run that stops half-way (the input ends
// early, the disk fills) leaves the name as it was: the old description whole, or no
// file where there was none; a description is never cut short. A character
// device at the name (/dev/null) is written to and never replaced; a directory, FIFO
// or socket is refused at once. A name the user gave (the second parameter) that
// leads to a character device or an open descriptor (/dev/stdout, /dev/fd/1, a
// terminal) is written through as `cat >` writes it: /dev/stdout stays a link.
#pragma once

#include <string>

#include "file_ops.h"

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
  // directory, FIFO, socket or read-only file of that name (also for root) and for a
  // directory that takes no new file, and the mapped code otherwise.
  void create(const std::string& desc_name, const std::string& input_host_path);

  void write(const std::string& bytes);
  void write_byte(char byte);

  // Writes the rest, flushes the file to the disk and closes it; a failure is fatal
  // (101 for a full disk).
  void close();

 private:
  bool flush();

  std::string name_;
  dos::Replacement out_;
  bool open_ = false;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace describe
