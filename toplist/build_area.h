// The whole work for one file area, the current directory: ranks the entries of
// "FILES.BBS" by their download counters, writes the new top-ten block into
// "FILES.TOP", and rewrites the list through "FILES.TMP" with every old block
// replaced by a whole copy of the new one.
//
// The list is replaced only once "FILES.TMP" is complete: it is flushed to the disk
// and renamed over the list in one step, so the list is always the old one or the
// new one, whole. A list without write permission is read-only and stays as it is
// (fatal error 5, "FILES.TMP" left beside it). Other failures are fatal as well and
// leave the list untouched.
#pragma once

#include <string_view>

namespace toplist {

// `line_prefix` (empty or three characters) goes in front of each ranked line. A
// missing "FILES.BBS" writes "FILES.BBS not found!" and changes nothing.
void build_area(std::string_view line_prefix);

}  // namespace toplist
