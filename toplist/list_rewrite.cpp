#include "list_rewrite.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "list_lines.h"

namespace toplist {
namespace {

constexpr std::uint64_t kNoStop = std::numeric_limits<std::uint64_t>::max();

// Writes the line just read with a CR LF. A line longer than 255 characters goes out
// whole, not as the cut view: the list keeps every byte outside the old blocks. A line
// that ran over the reader's buffer is copied from the list file itself.
void write_whole_line(const dos::InputFile& list, dos::BufferedWriter& out, const ListLine& line) {
  if (line.whole.size() == line.length) {
    out.write_line(line.whole);
    return;
  }
  out.copy_from(list.fd(), line.start, line.length, list.name());
  out.write("\r\n");
}

// Rewrites lines from the reader's position until the offset reaches `stop` at a line
// end. Returns true when the list ended.
bool rewrite_lines(ListReader& list, dos::BufferedWriter& out, std::uint64_t stop,
                   const std::function<void()>& insert_block) {
  for (;;) {
    const ListLine& line = list.read_line();
    if (is_opening_line(line.head)) {
      const bool ended = skip_old_block(list);
      insert_block();
      if (ended) return true;
    } else {
      write_whole_line(list.file(), out, line);
    }
    if (list.at_end()) return true;
    if (list.offset() >= stop) return false;
  }
}

// Copies the bytes from `begin` to `end` of the list unchanged (nothing when the list
// changed under the reader so that they no longer follow each other). A list that
// another program cut short since it was opened gives what it still holds: no read
// error, since the check before the replacement sees the new size and the run starts
// over.
void copy_stretch(const dos::InputFile& list, dos::BufferedWriter& out, std::uint64_t begin,
                  std::uint64_t end) {
  struct stat st;
  if (::fstat(list.fd(), &st) == 0) end = std::min(end, static_cast<std::uint64_t>(st.st_size));
  if (end > begin) out.copy_from(list.fd(), begin, end - begin, list.name());
}

// Appends the Ctrl-Z that ended the lines at `lines_end` and every byte behind it, up
// to the end of the file as it was opened.
void copy_tail(const dos::InputFile& list, dos::BufferedWriter& out, std::uint64_t lines_end) {
  copy_stretch(list, out, lines_end, list.identity().size);
}

}  // namespace

ListEdits whole_list() {
  ListEdits all;
  all.whole = true;
  return all;
}

void rewrite_list(ListReader& list, dos::BufferedWriter& out, const ListEdits& edits,
                  const std::function<void()>& insert_block) {
  const dos::InputFile& file = list.file();
  if (edits.whole) {
    list.seek(0);
    rewrite_lines(list, out, kNoStop, insert_block);
    copy_tail(file, out, list.offset());
    return;
  }
  std::uint64_t done = 0;  // the list is written up to here
  for (int i = 0; i < edits.count; ++i) {
    const ListEdits::Span& span = edits.spans[i];
    copy_stretch(file, out, done, span.begin);
    list.seek(span.begin);
    if (rewrite_lines(list, out, span.end, insert_block)) {
      done = edits.list_end;
      break;
    }
    done = list.offset();
  }
  copy_stretch(file, out, done, edits.list_end);
  copy_tail(file, out, edits.list_end);
}

}  // namespace toplist
