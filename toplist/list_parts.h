// The first pass over a long list in parts at once, one thread each: the scan of a
// list of hundreds of megabytes takes a fraction of the time, and the list is still
// read only once.
//
// The parts begin at line starts near equal shares of the list. Each part is scanned
// as if it began outside the old blocks, which it nearly always does; a part behind
// one that ended inside a block is scanned again from that state once the threads are
// done. The parts are then joined in file order: the totals add up, the edits are
// noted in turn, and the rankings are joined so that a later entry still wins on equal
// counters. The result is what scan_list() gives over the whole list, except that the
// edits may be drawn wider (to the same rewritten list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "buffered_io.h"
#include "list_reader.h"
#include "list_scan.h"
#include "top_table.h"

namespace toplist {

// Each part reads in blocks of 32 KiB: hardly slower than 64 KiB, and all the parts'
// buffers together take what two readers of the whole list would.
inline constexpr std::size_t kPartBlockSize = 32 * 1024;

// How many parts a list of `size` bytes is scanned in: one below 16 MiB, else up to
// four, no part under 8 MiB, and no more than the machine has processors (asked only
// for a long list).
int parts_for(std::uint64_t size);
int parts_for(std::uint64_t size, unsigned processors);

// Where the parts begin: 0, and for each further share of the list the offset behind
// the first line end at or after the share's start. A share in which no line ends
// within 1 MiB, or that lies behind a Ctrl-Z, makes no part of its own.
std::vector<std::uint64_t> part_starts(const dos::BufferedReader& list, int parts);

// The whole scan of the list in `parts` parts (1: on this thread alone).
scan_totals scan_list_in_parts(const dos::BufferedReader& list, top_table& table, int parts,
                               std::size_t block_size = kPartBlockSize);

}  // namespace toplist
