/*
 * Gives DOS file behaviour to host descriptors: a name is translated and opened, bytes pass
 * through a buffer of 64 KiB or more, and a failure becomes a DOS code handed to report_io_error.
 * pos and len mark the part of the buffer still to be read; in a file being written, len counts
 * what waits for a flush. Opening, reading, writing, seeking and deleting return at once while an
 * error is recorded, but both close calls still give up the descriptor. Outside a TestedIo scope a
 * report throws ProgramExit, so state is put in order before it.
 */
#include "dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "dos_error.h"
#include "dos_path.h"
#include "file_ops.h"

namespace dos {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;
constexpr char kCr = 13;
constexpr char kLf = 10;

// Opens `name` for reading through the path translation; reports the failure as
// `open NAME` and gives -1. A directory, a FIFO or a socket is no file to read (5).
int open_translated(const std::string& name, std::string* host_out) {
  HostPath host = to_host_path(name);
  if (host.error != kOk) {
    report_io_error(kPathNotFound, "open " + name);
    return -1;
  }
  FileResult opened = open_input(host.path);
  if (!opened.ok()) {
    // The errno goes along with the code, so that the reason line does not hang on what errno
    // holds by then.
    report_io_error(opened.error, "open " + name, opened.err_no);
    return -1;
  }
  *host_out = host.path;
  return opened.fd;
}

void (*g_interrupted_read_hook)() = nullptr;

// Reads up to `size` bytes; -1 with errno set on failure.
ssize_t read_some(int fd, char* data, std::size_t size) {
  ssize_t n;
  for (;;) {
    n = ::read(fd, data, size);
    if (n >= 0 || errno != EINTR) return n;
    // When the hook returns the read starts over; a hook that is to end the program must not
    // return.
    if (g_interrupted_read_hook != nullptr) g_interrupted_read_hook();
  }
}

}  // namespace

void set_interrupted_read_hook(void (*hook)()) {
  g_interrupted_read_hook = hook;
}

// ---------------------------------------------------------------------------------
// TextFile

struct TextFile::Impl {
  enum class Mode { kClosed, kRead, kWrite };
  Mode mode = Mode::kClosed;
  int fd = -1;
  bool standard = false;  // standard input: not ours to close
  bool borrowed = false;  // a descriptor the caller owns: not ours to close
  LineEnds ends = LineEnds::kCr;
  std::string name;  // as the program gave it, for the failure place
  std::string host;
  std::vector<char> buffer;
  std::size_t pos = 0;  // reading: next byte; writing: unused
  std::size_t len = 0;  // bytes in the buffer
  bool physical_end = false;

  std::string place(const char* what) const {
    return std::string(what) + " " +
           (name.empty() ? (mode == Mode::kWrite ? "output" : "input") : name);
  }

  // Refills the read buffer; false at the physical end or after a read error.
  bool fill() {
    if (physical_end) return false;
    pos = 0;
    len = 0;
    ssize_t n = read_some(fd, buffer.data(), buffer.size());
    if (n < 0) {
      // Set before the report, which may throw.
      physical_end = true;
      report_io_error(dos_code_from_errno(errno, kReadError), place("read"));
      return false;
    }
    if (n == 0) {
      physical_end = true;
      return false;
    }
    len = static_cast<std::size_t>(n);
    return true;
  }

  // Puts the buffered output on the disk; a failure is reported and the data dropped.
  bool flush() {
    if (len == 0) return true;
    bool ok = write_all(fd, buffer.data(), len);
    int err = errno;
    // Emptied before the report, even on failure; otherwise the destructor would send the same
    // data again.
    len = 0;
    if (!ok) report_io_error(dos_code_from_errno(err, kWriteError), place("write"));
    return ok;
  }

  // Closes without reporting. What is still buffered goes out to the borrowed
  // descriptor if it can.
  void close_quietly() {
    if (mode == Mode::kWrite && len > 0) {
      // The result is ignored: this runs in the destructor, which must not throw, and a report
      // can.
      write_all(fd, buffer.data(), len);
      len = 0;
    }
    release();
  }

  void release() {
    if (fd >= 0 && !standard && !borrowed) ::close(fd);
    fd = -1;
    mode = Mode::kClosed;
    standard = false;
    borrowed = false;
    pos = len = 0;
    physical_end = false;
    buffer.clear();
    buffer.shrink_to_fit();
  }
};

TextFile::TextFile() : impl_(std::make_unique<Impl>()) {}

TextFile::~TextFile() {
  impl_->close_quietly();
}

void TextFile::open_read(const std::string& name, LineEnds ends) {
  if (io_error_pending()) return;
  Impl& f = *impl_;
  if (f.mode != Impl::Mode::kClosed) f.close_quietly();
  f.name = name;
  f.host.clear();
  if (name.empty()) {
    f.fd = STDIN_FILENO;
    f.standard = true;
  } else {
    f.fd = open_translated(name, &f.host);
    if (f.fd < 0) return;
  }
  f.ends = ends;
  f.mode = Impl::Mode::kRead;
  f.buffer.resize(kBufferSize);
}

bool TextFile::is_open() const {
  return impl_->mode != Impl::Mode::kClosed;
}

bool TextFile::at_eof() {
  // True on a recorded error, so a loop that reads until at_eof comes to an end although its reads
  // do nothing.
  if (io_error_pending()) return true;
  Impl& f = *impl_;
  if (f.mode != Impl::Mode::kRead) {
    report_io_error(f.mode == Impl::Mode::kClosed ? kFileNotOpen : kFileNotForInput,
                    f.place("read"));
    return true;
  }
  // May wait for input, since it needs a byte to look at. The byte is not consumed, so a Ctrl-Z
  // keeps the answer true.
  if (f.pos == f.len && !f.fill()) return true;
  return f.buffer[f.pos] == kCtrlZ;
}

// Takes the buffer in runs up to the next stop byte, keeps what fits and refills as often as the
// line needs. With capacity 3, "abcdefgh" and CR LF give a run of 8: 3 bytes are kept, pos moves
// by 8 and then over the CR and the LF.
std::string TextFile::read_line(std::size_t capacity) {
  std::string line;
  if (io_error_pending()) return line;
  Impl& f = *impl_;
  if (f.mode != Impl::Mode::kRead) {
    report_io_error(f.mode == Impl::Mode::kClosed ? kFileNotOpen : kFileNotForInput,
                    f.place("read"));
    return line;
  }
  for (;;) {
    if (f.pos == f.len && !f.fill()) return line;
    const char* start = f.buffer.data() + f.pos;
    const char* end = f.buffer.data() + f.len;
    const char* stop = start;
    if (f.ends == LineEnds::kCrOrLf) {
      while (stop != end && *stop != kCr && *stop != kLf && *stop != kCtrlZ) ++stop;
    } else {
      while (stop != end && *stop != kCr && *stop != kCtrlZ) ++stop;
    }
    std::size_t run = static_cast<std::size_t>(stop - start);
    if (line.size() < capacity) line.append(start, std::min(run, capacity - line.size()));
    f.pos += run;
    if (stop == end) continue;
    if (*stop == kCtrlZ) return line;  // stays in the buffer: the file has ended
    ++f.pos;                           // the CR or LF
    if (*stop == kLf) return line;
    // The LF may be the first byte of the next block, so a CR at the end of the buffer forces a
    // refill.
    if (f.pos == f.len && !f.fill()) return line;
    if (f.buffer[f.pos] == kLf) ++f.pos;
    return line;
  }
}

void TextFile::write(const std::string& text) {
  if (io_error_pending()) return;
  Impl& f = *impl_;
  if (f.mode != Impl::Mode::kWrite) {
    report_io_error(f.mode == Impl::Mode::kClosed ? kFileNotOpen : kFileNotForOutput,
                    f.place("write"));
    return;
  }
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // Flushes only when more is to go in, so a buffer that is exactly full waits for the next
    // write or close. After a failed flush the rest of the text is dropped.
    if (f.len == f.buffer.size() && !f.flush()) return;
    std::size_t n = std::min(left, f.buffer.size() - f.len);
    std::memcpy(f.buffer.data() + f.len, p, n);
    f.len += n;
    p += n;
    left -= n;
  }
}

void TextFile::close() {
  Impl& f = *impl_;
  if (f.mode == Impl::Mode::kClosed) {
    report_io_error(kFileNotOpen, f.place("close"));
    return;
  }
  // Buffered output is dropped, not flushed, and the recorded error stays the first one.
  if (io_error_pending()) {
    f.release();
    return;
  }
  bool ok = true;
  if (f.mode == Impl::Mode::kWrite) ok = f.flush();
  // Taken before release, which resets the mode that place needs for an empty name.
  std::string place = f.place("close");
  int fd = f.fd;
  bool ours = !f.standard && !f.borrowed;
  // Keeps release from closing the descriptor, so that the close below can be checked.
  f.fd = -1;
  f.release();
  // Closes even after a failed flush, but then reports only that first failure.
  if (ours && fd >= 0 && ::close(fd) != 0 && ok) {
    report_io_error(dos_code_from_errno(errno, kWriteError), place);
  }
}

void TextFile::write_to(int fd, const std::string& name) {
  if (io_error_pending()) return;
  Impl& f = *impl_;
  if (f.mode != Impl::Mode::kClosed) f.close_quietly();
  f.name = name;
  f.host.clear();
  f.fd = fd;
  // The caller must close or destroy this object before the descriptor, as the last buffered text
  // goes out then.
  f.borrowed = true;
  f.mode = Impl::Mode::kWrite;
  f.buffer.resize(kBufferSize);
}

const std::string& TextFile::host_path() const {
  return impl_->host;
}

// ---------------------------------------------------------------------------------
// RecordFile

struct RecordFile::Impl {
  int fd = -1;
  std::string name;
  std::string host;
  std::size_t record_size = 1;
  // Left uninitialised: filling 64 KiB that the first read overwrites costs more than
  // a whole small read.
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t count = 0;
    char* data() { return bytes.get(); }
    std::size_t size() const { return count; }
    char& operator[](std::size_t i) { return bytes[i]; }
    void resize(std::size_t n) {
      bytes.reset(new char[n]);
      count = n;
    }
    void clear() {
      bytes.reset();
      count = 0;
    }
  } buffer;
  std::uint64_t buffer_start = 0;  // file offset of buffer[0]
  std::size_t pos = 0;
  // pos never exceeds len, and the descriptor stands at buffer_start + len, so a seek inside the
  // buffer needs no call.
  std::size_t len = 0;
  std::uint64_t file_bytes = 0;  // as of the open or the last size(); at_eof needs no call

  std::string place(const char* what) const { return std::string(what) + " " + name; }
  std::uint64_t offset() const { return buffer_start + pos; }
  bool open() const { return fd >= 0; }

  void close_quietly() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    buffer.clear();
    pos = len = 0;
    buffer_start = 0;
  }
};

RecordFile::RecordFile() : impl_(std::make_unique<Impl>()) {}

RecordFile::~RecordFile() {
  impl_->close_quietly();
}

void RecordFile::open_read(const std::string& name, std::size_t record_size) {
  if (io_error_pending()) return;
  Impl& f = *impl_;
  f.close_quietly();
  f.name = name;
  f.host.clear();
  // A size of 0 would make size() divide by zero.
  f.record_size = record_size == 0 ? 1 : record_size;
  f.fd = open_translated(name, &f.host);
  if (f.fd < 0) return;
  struct stat st;
  f.file_bytes = ::fstat(f.fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  f.buffer.resize(std::max(kBufferSize, f.record_size));
}

bool RecordFile::is_open() const {
  return impl_->open();
}

void RecordFile::read(void* out) {
  if (io_error_pending()) return;
  Impl& f = *impl_;
  if (!f.open()) {
    report_io_error(kFileNotOpen, f.place("read"));
    return;
  }
  char* dst = static_cast<char*>(out);
  std::size_t need = f.record_size;
  if (f.len - f.pos >= need) {  // the usual case: the record is in the buffer
    if (need == 1) {
      *dst = f.buffer[f.pos];
    } else {
      std::memcpy(dst, f.buffer.data() + f.pos, need);
    }
    f.pos += need;
    return;
  }
  // The record crosses the end of the buffer. With 65536 bytes buffered and records of 3, the
  // first 21845 use 65535; the next takes 1 byte here and 2 after the refill.
  while (need > 0) {
    if (f.pos == f.len) {
      f.buffer_start += f.len;
      f.pos = f.len = 0;
      ssize_t n = read_some(f.fd, f.buffer.data(), f.buffer.size());
      if (n <= 0) {
        int code = n < 0 ? dos_code_from_errno(errno, kReadError) : kReadError;
        // dst has moved past the bytes already copied; only the missing rest is zeroed.
        std::memset(dst, 0, need);
        report_io_error(code, f.place("read"));
        return;
      }
      f.len = static_cast<std::size_t>(n);
    }
    std::size_t n = std::min(need, f.len - f.pos);
    std::memcpy(dst, f.buffer.data() + f.pos, n);
    f.pos += n;
    dst += n;
    need -= n;
  }
}

void RecordFile::seek(std::uint64_t record) {
  if (io_error_pending()) return;
  Impl& f = *impl_;
  if (!f.open()) {
    report_io_error(kFileNotOpen, f.place("seek"));
    return;
  }
  std::uint64_t target = record * f.record_size;
  // The end of the buffer counts as inside: pos becomes len and the next read refills from there.
  if (target >= f.buffer_start && target <= f.buffer_start + f.len) {
    f.pos = static_cast<std::size_t>(target - f.buffer_start);
    return;
  }
  // A position behind the end of the file is accepted here and shows as a short record at the next
  // read.
  if (::lseek(f.fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    report_io_error(dos_code_from_errno(errno, kReadError), f.place("seek"));
    return;
  }
  // Only after lseek succeeded; a failed seek leaves position and buffer alone.
  f.buffer_start = target;
  f.pos = f.len = 0;
}

std::uint64_t RecordFile::size() {
  if (io_error_pending()) return 0;
  Impl& f = *impl_;
  if (!f.open()) {
    report_io_error(kFileNotOpen, f.place("size"));
    return 0;
  }
  struct stat st;
  if (::fstat(f.fd, &st) != 0) {
    report_io_error(dos_code_from_errno(errno, kReadError), f.place("size"));
    return 0;
  }
  f.file_bytes = static_cast<std::uint64_t>(st.st_size);
  // Rounded down: 5 bytes in records of 2 are 2 records.
  return f.file_bytes / f.record_size;
}

void RecordFile::close() {
  if (!impl_->open()) {
    report_io_error(kFileNotOpen, impl_->place("close"));
    return;
  }
  impl_->close_quietly();
}

const std::string& RecordFile::host_path() const {
  return impl_->host;
}

// ---------------------------------------------------------------------------------
// Deleting and renaming

void delete_file(const std::string& name) {
  if (io_error_pending()) return;
  HostPath host = to_host_path(name);
  if (host.error != kOk) {
    report_io_error(kPathNotFound, "delete " + name);
    return;
  }
  // unlink goes by the permissions of the directory, not the file, so a read-only file has to be
  // refused first.
  if (is_read_only_path(host.path)) {
    report_io_error(kAccessDenied, "delete " + name);
    return;
  }
  if (::unlink(host.path.c_str()) != 0) {
    int err = errno;
    // ENOENT can mean the file or a directory on the way, so the path decides between the codes. A
    // directory gives EISDIR on Linux, which maps to 5.
    int code = err == ENOENT ? not_found_code(host.path) : dos_code_from_errno(err, kAccessDenied);
    report_io_error(code, "delete " + name);
  }
}

}  // namespace dos
