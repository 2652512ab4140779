// The second pass over a file list: writes it back line for line, each old top-ten
// block (through its closing line, or to the end) replaced by a whole copy of the new
// block. The parts that the first pass found unchanged are copied as they stand.
// Lines outside the old blocks keep all their characters, also past the 255 that the
// scan looks at; every line written goes out with CR LF. The lines end at a Ctrl-Z:
// it and every byte behind it follow the rewritten lines unchanged, so text that was
// added behind an editor's Ctrl-Z is never lost.
#pragma once

#include <functional>

#include "buffered_io.h"
#include "list_reader.h"
#include "list_scan.h"

namespace toplist {

// `list` reads the list that `edits` were noted on; `insert_block` writes the new block
// to `out`.
void rewrite_list(ListReader& list, dos::BufferedWriter& out, const ListEdits& edits,
                  const std::function<void()>& insert_block);

// For tests: edits that have the whole list go through line by line.
ListEdits whole_list();

}  // namespace toplist
