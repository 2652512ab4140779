// Text files and record files with DOS's rules, on buffered host files.
//
// Text files: CR ends a line and an LF right behind it is skipped; a lone LF is a
// character; Ctrl-Z or the end of the file ends the file; a line is cut to the
// receiving capacity and the rest of it skipped; lines are written with CR LF. An
// empty name means standard input (read) or standard output (write).
// Every failure goes through report_io_error (dos_error.h): fatal, or recorded inside
// a TestedIo scope. While an error is recorded, operations do nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "file_ops.h"

namespace dos {

class TextFile {
 public:
  TextFile();
  ~TextFile();  // closes without reporting
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opening a file that is open closes it first, quietly. Failures are reported with
  // the place "open NAME" (NAME as the program gave it), later ones as "read NAME",
  // "write NAME", "close NAME"; an empty name shows as "input" or "output".
  // Opens an existing file for reading (found case-insensitively); a directory, FIFO or
  // socket is 5, found without waiting.
  void open_read(const std::string& name);
  // Writes the file anew (DOS "rewrite"): the new text goes to a temporary beside it,
  // which close() puts in the name's place, so the old file stays whole until then and
  // is kept when the file is dropped without close() or a write fails. A link at the
  // name is replaced, never written through; a character device (NUL) is written to;
  // a directory, FIFO or socket is refused (5). An existing file found under another
  // case keeps its found name; a file without write permission (DOS read-only) is
  // refused with 5, also for root.
  void open_write(const std::string& name);
  // Writes to a descriptor the caller owns and closes (close() flushes, never closes
  // it); `name` names it in reports.
  void write_to(int fd, const std::string& name);
  bool is_open() const;

  // True when nothing more can be read: end of the file, or Ctrl-Z reached.
  bool at_eof();
  // Reads one line, keeping its first `capacity` characters.
  std::string read_line(std::size_t capacity = 255);

  void write(const std::string& text);
  void write_line(const std::string& text);  // text, CR, LF

  // Flushes and closes; a failure to write the last data is reported here.
  void close();

  // The host path of the opened file ("" for standard input/output).
  const std::string& host_path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A file of fixed-size records, read by record and positioned by record number.
class RecordFile {
 public:
  RecordFile();
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens an existing file for reading only.
  void open_read(const std::string& name, std::size_t record_size);
  bool is_open() const;

  // Reads one record into `out` (record_size bytes); a record that ends early is
  // error 100.
  void read(void* out);
  // Moves to record number `record` (0-based).
  void seek(std::uint64_t record);
  // The size of the file in whole records.
  std::uint64_t size();
  // True when the position is at or past the last whole record.
  bool at_eof();

  void close();

  const std::string& host_path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Deletes a file (found case-insensitively); a file without write permission (DOS
// read-only) is refused with 5, also for root.
void delete_file(const std::string& name);
// Gives a file a new name; `to` is created as spelt, in the directory it names. As on
// DOS an existing `to` is not replaced (5), except by a change of case of the same file.
void rename_file(const std::string& from, const std::string& to);

// Called when a read waiting for its input (standard input from the keyboard, a pipe)
// is interrupted by a signal, before it waits again: the console sets it so that
// Ctrl-Break ends a program there as at a key wait. nullptr for none.
void set_interrupted_read_hook(void (*hook)());

}  // namespace dos
