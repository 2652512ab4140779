// The files of one file area, in the current directory, and the steps that keep them
// whole on a system where other runs, upload tools and other users share the directory:
//
// - runs in one directory take turns: each holds an advisory lock on the directory
//   itself while it works there (no lock file is needed), and a second run waits, up
//   to a minute (anyone who may read the directory can take the lock, and no run waits
//   for ever on one that hangs); then it ends with a message and status 5;
// - "FILES.TOP" is replaced anew: a link at the name is replaced, its target never
//   touched;
// - "FILES.TMP" is created exclusively, never through a link; what a killed run left
//   there is removed first, under the lock;
// - the list is replaced by renaming the complete "FILES.TMP" over it, with the list's
//   permissions, and only when the list at its name is still the file, in the state,
//   that was read: a line an upload tool added meanwhile is never lost.
//
// Failures are fatal with the report "Runtime error N at PLACE." (dos_error.h).
#pragma once

#include <string>

#include "buffered_io.h"
#include "dos_find.h"

namespace toplist {

inline constexpr const char* kListName = "FILES.BBS";
inline constexpr const char* kTopName = "FILES.TOP";
inline constexpr const char* kTempName = "FILES.TMP";

// Finds the list with the file probe: an ordinary file, or a link to one, by any case.
bool find_list(dos::FoundEntry* found);

// A FIFO or a socket at the list's name is no list, but no missing list either: it is
// refused (5, "open FILES.BBS") at once, never opened.
void refuse_pipe_as_list();

// How long a run waits for the lock, in milliseconds.
inline constexpr int kLockWaitMs = 60 * 1000;

// The exclusive lock on the current directory, held from construction to destruction.
// Construction waits while another run holds it; when it is not free within
// `wait_ms`, the run ends: "Another run works in this directory: NAME is left as it
// stands." (NAME the list's name) and status 5. On a file system that has no such
// locks, the run goes on without one.
class AreaLock {
 public:
  explicit AreaLock(const std::string& list_name, int wait_ms = kLockWaitMs);
  ~AreaLock();
  AreaLock(const AreaLock&) = delete;
  AreaLock& operator=(const AreaLock&) = delete;

 private:
  int fd_ = -1;
};

// Replaces "FILES.TOP" anew with `block`.
void write_top_file(const std::string& block);

// True when the list at `host_path` is no longer the file, in the state, that was
// read: another size, modification or change time, or another file in its place.
bool list_changed(const std::string& host_path, const dos::FileIdentity& read);

// "FILES.TMP" while it is written, until it takes the list's place.
class ListTemp {
 public:
  // Makes the name free and creates the file exclusively. What a killed run left there
  // (an ordinary file of one name) is removed; anything else is refused (5): a link, a
  // second name of another file, a device, a pipe, a read-only file, or the list
  // itself under this name.
  explicit ListTemp(const dos::BufferedReader& list);
  ~ListTemp();  // closes the file; a run that ended early leaves it, as it was written
  ListTemp(const ListTemp&) = delete;
  ListTemp& operator=(const ListTemp&) = delete;

  int fd() const { return fd_; }

  // Gives the complete file the list's permission bits (and, where this user may, its
  // owner and group), flushes it to the disk and renames it over the list. A list that
  // changed since it was read is not replaced: the file is removed and the result is
  // false. A read-only list is not replaced either (5, "replace NAME"); the complete
  // "FILES.TMP" then stays beside it. Nor is a file that another program put at
  // "FILES.TMP" meanwhile ever renamed over the list (5, "replace NAME").
  bool replace(const dos::FoundEntry& found, const dos::BufferedReader& list);

 private:
  int fd_ = -1;
};

// Tests only: called just before the list's state is compared with the state it was
// read in, so that a test can change the list there. nullptr for none.
void set_list_check_hook(void (*hook)());

}  // namespace toplist
