// The batch file that runpick writes in the current directory: created new and
// exclusive, never through a symbolic link and never over a file that another user
// or a link put in its place; lines end with CR LF. Every failure is fatal with the
// "Runtime error" report; a file left half-written by a failed write is removed, so
// it can never run.
#pragma once

#include <string>

namespace runpick {

constexpr const char* kBatchFileName = "RUNPICK.BAT";

class BatchFile {
 public:
  BatchFile() = default;
  ~BatchFile();  // without close(): closes and removes the unfinished file
  BatchFile(const BatchFile&) = delete;
  BatchFile& operator=(const BatchFile&) = delete;

  // Creates `name` (a host path as spelt); fatal when it exists in any form.
  void create(const std::string& name);
  // Writes `text` and CR LF.
  void write_line(const std::string& text);
  // Puts everything on the disk and closes the file.
  void close();
  // Puts everything on the disk and keeps the file open (for writing), so that the
  // file that was written can be told from whatever stands at its name later: fd()
  // is its handle until the object ends, which closes it and leaves the file.
  void finish();
  int fd() const { return fd_; }
  // Closes and removes the unfinished file (it must never run).
  void discard();

 private:
  void flush();
  [[noreturn]] void fail(int err, const char* what);

  int fd_ = -1;
  bool finished_ = false;
  std::string name_;
  std::string buffer_;
};

}  // namespace runpick
