// Text files and record files with DOS's rules, on buffered host files.
//
// Text files: CR ends a line and an LF right behind it is skipped; a lone LF is a
// character; Ctrl-Z or the end of the file ends the file; a line is cut to the
// receiving capacity and the rest of it skipped. Text is written to a descriptor that
// the caller made (a Replacement, replace_file). An empty name means standard input.
// Every failure goes through report_io_error (dos_error.h): fatal, or recorded inside
// a TestedIo scope. While an error is recorded, operations do nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "file_ops.h"

namespace dos {

// What ends a line of a text file read: CR (LF behind it skipped), or LF too.
enum class LineEnds { kCr, kCrOrLf };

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
  // socket is 5, found without waiting. With kCrOrLf a lone LF ends a line as well (a
  // file written on Linux); a CR LF is still one line end.
  void open_read(const std::string& name, LineEnds ends = LineEnds::kCr);
  // Writes to a descriptor the caller owns and closes (close() flushes, never closes
  // it); `name` names it in reports.
  void write_to(int fd, const std::string& name);
  bool is_open() const;

  // True when nothing more can be read: end of the file, or Ctrl-Z reached.
  bool at_eof();
  // Reads one line, keeping its first `capacity` characters (std::string::npos: all
  // of it); the rest of a longer line is skipped.
  std::string read_line(std::size_t capacity = 255);

  void write(const std::string& text);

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
  void close();

  const std::string& host_path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Deletes a file (found case-insensitively); a file without write permission (DOS
// read-only) is refused with 5, also for root.
void delete_file(const std::string& name);

// Called when a read waiting for its input (standard input from the keyboard, a pipe)
// is interrupted by a signal, before it waits again: the console sets it so that
// Ctrl-Break ends a program there as at a key wait. nullptr for none.
void set_interrupted_read_hook(void (*hook)());

}  // namespace dos
