// The whole work for one file area, the current directory: ranks the entries of
// "FILES.BBS" by their download counters, writes the new top-ten block into
// "FILES.TOP", and rewrites the list through "FILES.TMP" with every old block
// replaced by a whole copy of the new one.
//
// The list is replaced only once "FILES.TMP" is complete: it is flushed to the disk
// and renamed over the list in one step, so the list is always the old one or the
// new one, whole. A list that is a symbolic link is written through: the file it names
// is rewritten in its own directory and the link stays. Runs on one list take turns,
// and a list that changed while it was worked on (an upload tool added a line) is
// worked on again from its start, up to three times more. An area whose lock is not
// had within the wait, whose list keeps changing, or whose list is a link the kernel
// would not follow for this user is skipped: one line on standard error names it, the
// list stays as it stands, and the result says so. A list without write permission is
// read-only and stays as it is (fatal error 5, "FILES.TMP" left beside it). Other
// failures are fatal as well and leave the list untouched. See area_files.h for how
// each file is made.
#pragma once

#include <string_view>

namespace toplist {

// How many times a run starts over on a list that changed under it.
inline constexpr int kMaxStartsOver = 3;

enum class AreaResult {
  kDone,     // worked on, or no list there ("FILES.BBS not found!")
  kSkipped,  // left as it stands, with a message
};

// `line_prefix` (empty or three characters) goes in front of each ranked line. A
// missing "FILES.BBS" writes "FILES.BBS not found!" and changes nothing. `area` names
// the area in the messages of a skip (the directory line; empty: "this directory").
AreaResult build_area(std::string_view line_prefix, std::string_view area = {});

}  // namespace toplist
