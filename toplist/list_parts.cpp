#include "list_parts.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <thread>

#include "dos_error.h"
#include "list_reader.h"

namespace toplist {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::uint64_t kMinPartSize = 8 * 1024 * 1024;
constexpr std::uint64_t kMinPartsSize = 16 * 1024 * 1024;
constexpr int kMaxParts = 4;
// How far a part's start is looked for behind its share's start.
constexpr std::uint64_t kStartSearch = 1024 * 1024;

// The offset behind the first line end (a CR, and an LF right behind it) at or after
// `from`, searched up to kStartSearch bytes; 0 when there is none, or a Ctrl-Z comes
// first.
std::uint64_t next_line_start(int fd, std::uint64_t from, std::uint64_t size) {
  char bytes[4096];
  bool after_cr = false;
  for (std::uint64_t at = from; at < size && at - from <= kStartSearch;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, size - at));
    const ssize_t got = ::pread(fd, bytes, want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    for (ssize_t i = 0; i < got; ++i) {
      if (after_cr) return at + static_cast<std::uint64_t>(i) + (bytes[i] == '\n' ? 1 : 0);
      if (bytes[i] == kCtrlZ) return 0;
      after_cr = bytes[i] == '\r';
    }
    at += static_cast<std::uint64_t>(got);
  }
  return 0;  // also a CR as the file's last byte: nothing follows to make a part of
}

// One part of the list: its reader, from its start to the next part's, and what its
// scan gave.
struct list_part {
  list_part(const dos::BufferedReader& list, std::size_t block_size, std::uint64_t begin_at,
            std::uint64_t limit)
      : reader(list, block_size, begin_at, limit), begin(begin_at) {}

  void scan(scan_state from) {
    reader.seek(begin);
    totals = scan_totals{};
    table.clear();
    last = scan_lines(reader, from, totals, table);
  }

  list_reader reader;
  std::uint64_t begin;
  scan_totals totals;
  top_table table;
  scan_state last;
};

// Scans every part from outside a block: the first on this thread, the others each
// on one of their own (or on this one, when no thread can be started).
void scan_at_once(std::vector<std::unique_ptr<list_part>>& parts) {
  // The threads allocate nothing: without this, each would still be given a heap of
  // its own (when the thread's start record is freed there), for some pages of memory.
  ::mallopt(M_ARENA_MAX, 1);
  // Made before the first thread starts: nothing thrown later may leave one running.
  std::vector<std::thread> threads;
  threads.reserve(parts.size());
  std::vector<list_part*> left;
  left.reserve(parts.size());
  for (std::size_t i = 1; i < parts.size(); ++i) {
    list_part* part = parts[i].get();
    try {
      threads.emplace_back([part] { part->scan({}); });
    } catch (...) {  // no thread to be had (std::system_error), or no memory for one
      left.push_back(part);
    }
  }
  parts[0]->scan({});
  for (std::thread& thread : threads) thread.join();
  for (list_part* part : left) part->scan({});
}

void add_part(const list_part& part, scan_totals& totals, top_table& table) {
  totals.total_files += part.totals.total_files;
  totals.total_downloads += part.totals.total_downloads;
  const list_edits& edits = part.totals.edits;
  for (int i = 0; i < edits.count; ++i) totals.edits.note(edits.spans[i].begin, edits.spans[i].end);
  table.rank_later(part.table);
}

}  // namespace

int parts_for(std::uint64_t size) {
  return size < kMinPartsSize ? 1 : parts_for(size, std::thread::hardware_concurrency());
}

int parts_for(std::uint64_t size, unsigned processors) {
  if (size < kMinPartsSize) return 1;
  const std::uint64_t by_size = size / kMinPartSize;
  const auto most = static_cast<std::uint64_t>(std::min<unsigned>(kMaxParts, processors));
  return static_cast<int>(std::max<std::uint64_t>(1, std::min(by_size, most)));
}

std::vector<std::uint64_t> part_starts(const dos::BufferedReader& list, int parts) {
  std::vector<std::uint64_t> starts = {0};
  const std::uint64_t size = list.identity().size;
  for (int k = 1; k < parts; ++k) {
    const std::uint64_t share = size / static_cast<std::uint64_t>(parts) * k;
    if (share < starts.back()) continue;  // the part before runs past it
    const std::uint64_t start = next_line_start(list.fd(), share, size);
    if (start == 0 || start >= size) break;
    if (start > starts.back()) starts.push_back(start);
  }
  return starts;
}

scan_totals scan_list_in_parts(const dos::BufferedReader& list, top_table& table, int parts,
                               std::size_t block_size) {
  const std::vector<std::uint64_t> starts = part_starts(list, parts);
  std::vector<std::unique_ptr<list_part>> scanned;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::uint64_t limit =
        i + 1 < starts.size() ? starts[i + 1] : std::numeric_limits<std::uint64_t>::max();
    scanned.push_back(std::make_unique<list_part>(list, block_size, starts[i], limit));
  }
  scan_at_once(scanned);

  // Joined in file order, each part in the state the one before it ended in.
  scan_totals totals;
  table.clear();
  scan_state state;
  std::uint64_t lines_end = 0;
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    list_part& part = *scanned[i];
    if (i > 0) {
      if (state.in_block) part.scan(state);
      // A Ctrl-Z at its very start ended the lines with the part before.
      if (part.reader.offset() == part.begin) break;
    }
    add_part(part, totals, table);
    state = part.last;
    lines_end = part.reader.offset();
    if (part.reader.read_error() != 0) {
      dos::report_io_error(dos::dos_code_from_errno(part.reader.read_error(), dos::kReadError),
                           "read " + list.name());
      break;
    }
    // The lines ended inside it, at a Ctrl-Z or the file's end.
    if (lines_end < part.reader.limit()) break;
  }
  finish_scan(state, lines_end, totals);
  return totals;
}

}  // namespace toplist
