// The files of one file area, in the current directory, and the steps that keep them
// whole on a system where other runs, upload tools and other users share the directory:
//
// - the list may be a symbolic link: it is followed as the kernel follows it for this
//   user, and the file it names is rewritten in its own directory (the link stays); a
//   link the kernel would not follow (another user's, in a sticky shared directory) is
//   not followed at all;
// - runs on one list take turns: each holds an advisory lock on the directories it
//   works in (no lock file is needed); a second run waits, up to TOPLIST_LOCK_WAIT
//   seconds (a minute unless set), since anyone who may read a directory can take its
//   lock, and no run should wait for ever on one that hangs;
// - "FILES.TOP" is replaced anew: a link at the name is replaced, its target never
//   touched; one that another user put there and this user cannot replace is left, and
//   the block goes to the first free name of "FILES.TOP.1" to "FILES.TOP.9";
// - "FILES.TMP" is created exclusively, never through a link; what a killed run of this
//   user left there is removed first, under the lock; what another user put there stays,
//   and "FILES.TMP.1" to "FILES.TMP.9" are tried;
// - the list is replaced by renaming the complete temporary over it, with the list's
//   permissions, and only when the list at its name is still the file, in the state,
//   that was read; what an upload tool appended to the old file after that check, through
//   a descriptor it held, is read back through the descriptor kept and appended to the
//   new list.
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

// The list found and the file it is: `path` is where every link at the name leads (the
// name itself when it is no link), `dir` the directory that file lies in.
struct ListPlace {
  dos::FoundEntry found;
  std::string path;
  std::string dir;
  bool same_as(const ListPlace& other) const {
    return found.host_path == other.found.host_path && path == other.path;
  }
};

// Fills `place` for the list found. False when the name is a link the kernel would not
// follow for this user; other failures are fatal ("open NAME").
bool place_list(const dos::FoundEntry& found, ListPlace* place);

// How long a run waits for a lock, in milliseconds: TOPLIST_LOCK_WAIT in whole seconds
// (0 for no wait), else a minute. A value that is no such number is not used.
inline constexpr int kLockWaitMs = 60 * 1000;
int lock_wait_ms();

// The exclusive lock on the directory `host_dir`, held from construction to
// destruction. Construction waits while another program holds it, up to `wait_ms`;
// taken() tells whether it got it. On a file system that has no such locks, the run
// goes on without one (taken() is true).
class AreaLock {
 public:
  AreaLock(const std::string& host_dir, int wait_ms);
  ~AreaLock();
  AreaLock(const AreaLock&) = delete;
  AreaLock& operator=(const AreaLock&) = delete;

  bool taken() const { return taken_; }

 private:
  int fd_ = -1;
  bool taken_ = false;
};

// Replaces "FILES.TOP" anew with `block`; returns the name written (see above).
std::string write_top_file(const std::string& block);

// True when the list at `host_path` is no longer the file, in the state, that was
// read: another size, modification or change time, or another file in its place (a
// link there too).
bool list_changed(const std::string& host_path, const dos::FileIdentity& read);

// How long a run waits, after the list was replaced, for a program that still holds the
// old list open for writing to let it go, in milliseconds.
inline constexpr int kLateWriterWaitMs = 2000;

// The temporary list while it is written, until it takes the list's place.
class ListTemp {
 public:
  // Picks the name (see above) in the list's directory and creates the file
  // exclusively. What this user's killed run left at a name (an ordinary file of one
  // name) is removed; what another user put there is passed by; anything else of this
  // user's is refused (5): a link, a second name of another file, a device, a pipe, a
  // read-only file, or the list itself under this name.
  ListTemp(const ListPlace& place, const dos::InputFile& list);
  ~ListTemp();  // closes the file; a run that ended early leaves it, as it was written
  ListTemp(const ListTemp&) = delete;
  ListTemp& operator=(const ListTemp&) = delete;

  int fd() const { return fd_; }
  // The name it is reported by: bare in the current directory, else its host path.
  const std::string& name() const { return name_; }

  // Gives the complete file the list's permission bits (and, where this user may, its
  // owner and group), flushes it to the disk and renames it over the list. A list that
  // changed since it was read is not replaced: the file is removed and the result is
  // false. A read-only list is not replaced either (5, "replace NAME"); the complete
  // temporary then stays beside it, and a line names it. Nor is a file that another
  // program put at the temporary's name meanwhile ever renamed over the list.
  // After the rename, the bytes that came to the old list behind the size that was
  // checked are appended to the new one (the writer that holds the old list open is
  // waited for, up to kLateWriterWaitMs, where the system can tell that one does: the
  // old list has no other name, and this user owns it or is root; a line then says
  // when one still holds it after the wait).
  bool replace(const ListPlace& place, const dos::InputFile& list);

 private:
  std::string path_;
  std::string name_;
  int fd_ = -1;
};

// Tests only: called just before the list's state is compared with the state it was
// read in, and just after the list was replaced, so that a test can change the list
// there. nullptr for none.
void set_list_check_hook(void (*hook)());
void set_list_replaced_hook(void (*hook)());

}  // namespace toplist
