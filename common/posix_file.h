// Plain POSIX file services under the DOS layer: results are errno values, nothing here
// knows DOS codes or names, reports or ends the program.
//
// follow_link_as_kernel walks a symbolic link at a name the way open(2) would walk it
// for this user, so that a program that must put a new file beside the file a link
// names (a temporary renamed over it) reaches that file and no other: a link in a
// sticky, world-writable directory (/tmp, a shared upload area) is followed only where
// the kernel's protected-symlink rule lets this user follow it.
#pragma once

#include <string>

namespace dos {

// The path of the file that `host_path` names once every symbolic link at its last
// component is followed (relative link contents are taken from the link's directory).
// `host_path` itself when no link stands there, and also when the link is dangling:
// then `*target` is where the link points. Returns 0, or the errno of the failure:
// EACCES for a link the kernel would not follow for this user, ELOOP for more than 40
// links in a row, or what lstat/readlink said.
int follow_link_as_kernel(const std::string& host_path, std::string* target);

// Whether the kernel applies its protected-symlink rule (fs.protected_symlinks); where
// that cannot be read, it is taken to apply. For tests: set_protected_symlinks_for_tests
// overrides what is read (-1 goes back to reading it).
bool protected_symlinks();
void set_protected_symlinks_for_tests(int value);

}  // namespace dos
