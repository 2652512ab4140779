// Plain POSIX file services under the DOS layer: results are errno values, nothing here
// knows DOS codes or names, reports or ends the program, and nothing here includes the
// DOS modules (file_ops.h turns these results into DOS codes).
//
// It offers: writing all of a buffer, opening an input without ever waiting, creating
// a file exclusively, a temporary beside a name (named, or unnamed so that a kill
// leaves nothing), flushing a directory, a file's identity, and the one place where a
// symbolic link is walked in user space: follow_link_as_kernel walks a link at a name
// the way open(2) would walk it for this user, so that a program that must put a new
// file beside the file a link names (a temporary renamed over it) reaches that file and
// no other: a link in a sticky, world-writable directory (/tmp, a shared upload area) is
// followed only where the kernel's protected-symlink rule lets this user follow it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// open(2) with O_CLOEXEC, called again when a signal interrupts it: the descriptor,
// or -1 with errno set.
int open_retrying(const char* path, int flags, mode_t mode);

// Writes all of `size` bytes to `fd`, going on after an interrupted write; false with
// errno set on a failure (ENOSPC for a write that takes nothing). Async-signal-safe.
bool write_all(int fd, const char* data, std::size_t size);
bool write_all(int fd, std::string_view text);
// The same at offset `at` of the file (pwrite), leaving the file offset alone.
bool pwrite_all(int fd, const char* data, std::size_t size, off_t at);

// A file-size limit must end in a write error, not kill the program: SIGXFSZ is
// ignored once, at program start.
void ignore_file_size_signal();

// The mode bits a newly created file gets under the current umask.
mode_t creation_mode();

// The directory part and the last component of a host path ("." for none).
std::string dir_of(const std::string& host_path);
std::string base_of(const std::string& host_path);

// Flushes a directory, so that a rename or a new name in it is on the disk. Returns 0
// or the errno; a file system that cannot flush a directory is no failure (0).
int flush_dir(const std::string& host_dir);

// Flushes an open file; a file system that cannot flush one is no failure. Returns 0
// or the errno.
int flush_file(int fd);

// Opens an existing file for reading only, without ever waiting: 0 and the descriptor
// in `*fd` (blocking again), or the errno: ENXIO for a socket, EACCES for a FIFO,
// EISDIR for a directory. A symbolic link is followed as open(2) follows it.
int open_input_fd(const std::string& host_path, int* fd);

// Creates a new file only where the name is free (O_EXCL, never through a link): the
// descriptor, or -1 with errno set (EEXIST where the name is taken, by a link too).
// Async-signal-safe, nothing allocated.
int create_exclusive_fd(const char* host_path, mode_t mode);

// Renames `from` to `to` only where `to` is free (never over a file or a link): 0, or
// the errno (EEXIST where taken). Where the file system has no exclusive rename, a
// second name is made and the first removed. Async-signal-safe.
int rename_exclusive(const char* from, const char* to);

// A new, empty file of mode 0600 beside `target` under the hidden name
// ".NAME.XXXXXX" (NAME shortened to 200 characters): 0 with its descriptor and name,
// or the errno.
int temp_beside(const std::string& target, int* fd, std::string* path);

// A new file of mode 0600 in directory `dir` that has no name (O_TMPFILE): a program
// killed before it names it leaves nothing behind. 0 and the descriptor, or the errno
// (EOPNOTSUPP, EISDIR or EINVAL where the file system has none).
int unnamed_file_in(const std::string& dir, int* fd);
// Gives the unnamed file `fd` the name `path`, which must be free (EEXIST otherwise).
// Returns 0 or the errno.
int name_unnamed_file(int fd, const std::string& path);

// Six characters from [A-Za-z0-9], for a fresh name.
std::string random_name_part();

// What tells one state of a file from another: which file it is (device and inode),
// its size, and when its contents (modification time) or its inode (change time: a
// write, chmod, link or rename) last changed.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity identity_of(const struct stat& st);

// The path of the file that `host_path` names once every symbolic link at its last
// component is followed (relative link contents are taken from the link's directory).
// `host_path` itself when no link stands there, and also when the link is dangling:
// then `*target` is where the link points. Returns 0, or the errno of the failure:
// EACCES for a link the kernel would not follow for this user, ELOOP for more than 40
// links in a row, or what lstat/readlink said.
int follow_link_as_kernel(const std::string& host_path, std::string* target);

// What the link `host_path` holds (readlink: the executable for /proc/self/exe): 0 and
// the text, or the errno.
int read_link(const std::string& host_path, std::string* contents);

// The absolute path of an existing `host_path` with every link in it followed and "."
// and ".." gone (realpath): 0 and the path, or the errno.
int real_path(const std::string& host_path, std::string* resolved);

// Whether `host_path` leads, through the links the kernel would follow for this user,
// to a descriptor link of /proc (/dev/stdout, /dev/fd/N, /proc/self/fd/N): then
// `*descriptor_link` is that link in /proc (opening it opens what the descriptor has
// open), else it is "". Returns 0 or the errno as follow_link_as_kernel does, and EBADF
// where the name leads to a descriptor that is not open (/dev/stdout, standard output
// closed).
int find_descriptor_link(const std::string& host_path, std::string* descriptor_link);

// Whether the kernel applies its protected-symlink rule (fs.protected_symlinks); where
// that cannot be read, it is taken to apply. For tests: set_protected_symlinks_for_tests
// overrides what is read (-1 goes back to reading it).
bool protected_symlinks();
void set_protected_symlinks_for_tests(int value);

}  // namespace dos
