// Sequential reading and writing of the list files with the DOS text rules, in large
// blocks so that a list of any size goes through in constant memory.
//
// Reading: CR ends a line and an LF right behind it is skipped; a lone LF is an
// ordinary character; Ctrl-Z or the physical end ends the file; a line is cut to 255
// characters and the rest of it skipped; its full length and, while the buffer holds
// it, its full text stay known, so that a rewrite can keep the whole line. Reading at
// the end gives an empty line, so an empty file reads as one empty line. Writing:
// every line ends with CR LF.
// Failures go through dos::report_io_error with the file's DOS name as the place
// ("read FILES.BBS"), which is fatal outside a dos::TestedIo scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toplist {

inline constexpr std::size_t kLineCapacity = 255;
inline constexpr std::size_t kDefaultBufferSize = 128 * 1024;

class ListReader {
 public:
  explicit ListReader(std::size_t buffer_size = kDefaultBufferSize);
  ~ListReader();
  ListReader(const ListReader&) = delete;
  ListReader& operator=(const ListReader&) = delete;

  // Opens an existing host file for reading only; `dos_name` names it in reports.
  void open(const std::string& host_path, const std::string& dos_name);
  bool is_open() const { return fd_ >= 0; }

  // The next line, cut to 255 characters. The view stays valid until the next call
  // of read_line(), at_eof(), offset() or line_is_plain().
  std::string_view read_line();
  // True when nothing more can be read. Call it after handling the line just read.
  bool at_eof();

  // The byte offset in the file of the line just read, and of what follows it.
  std::uint64_t line_start() const { return line_start_; }
  std::uint64_t offset();
  // The number of characters of the line just read, before its CR (or the end of the
  // file), also when read_line() cut it to 255.
  std::uint64_t line_length() const { return line_length_; }
  // The line just read, uncut, when the buffer held all of it at once; an empty view
  // when it ran over the buffer's end (then only line_start() and line_length() tell
  // where it lies). Valid as long as the view from read_line().
  std::string_view whole_line() const { return whole_line_; }
  // True when the line just read ended with CR LF and was not cut: written back with
  // a CR LF, it comes back byte for byte.
  bool line_is_plain();

  // Goes on reading at `offset`, which must be the start of a line.
  void seek(std::uint64_t offset);

  // What identifies the opened file's contents: size and modification time.
  struct Identity {
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const Identity&) const = default;
  };
  const Identity& identity() const { return identity_; }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  void close();

 private:
  bool has_data();
  void fill();
  void skip_pending_lf();

  std::vector<char> buffer_;
  std::string long_line_;  // a line that runs over the end of the buffer
  std::string name_;
  Identity identity_;
  int fd_ = -1;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t base_ = 0;      // file offset of buffer_[0]
  std::uint64_t file_pos_ = 0;  // file offset of the next read
  std::uint64_t line_start_ = 0;
  std::uint64_t line_length_ = 0;
  std::string_view whole_line_;
  bool ended_ = false;    // no more data will come from the file
  bool skip_lf_ = false;  // the last line ended with CR: an LF next belongs to it
  bool line_cut_ = false;
  bool line_cr_ = false;  // the last line ended with CR
  bool line_lf_ = false;  // ... and an LF followed
};

class ListWriter {
 public:
  explicit ListWriter(std::size_t buffer_size = kDefaultBufferSize);
  ~ListWriter();  // closes without reporting
  ListWriter(const ListWriter&) = delete;
  ListWriter& operator=(const ListWriter&) = delete;

  // Creates the host file or empties it. An existing file without write permission
  // is read-only and not emptied (error 5), whoever runs the program.
  // `follow_links` false: a symbolic link in the file's place is refused (error 5), so a
  // temporary file never writes through a link that someone left there; so are a hard
  // link (a file with a second name) and anything that is no ordinary file.
  void create(const std::string& host_path, const std::string& dos_name, bool follow_links = true);
  bool is_open() const { return fd_ >= 0; }

  void write(std::string_view text);
  void write_line(std::string_view text);  // text, CR, LF
  // Appends `length` bytes of the file `from` (read from `offset` on) unchanged;
  // `from_name` names it in reports.
  void copy_from(int from, std::uint64_t offset, std::uint64_t length,
                 const std::string& from_name);

  // Writes what is buffered and closes; a failure is reported here.
  void close();

 private:
  void flush();
  void write_through(const char* data, std::size_t size);

  std::vector<char> buffer_;
  std::string name_;
  int fd_ = -1;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace toplist
