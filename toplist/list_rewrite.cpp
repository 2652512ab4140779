#include "list_rewrite.h"

#include <limits>

#include "list_lines.h"

namespace toplist {

edit_span whole_list() {
  edit_span all;
  all.any = true;
  all.begin = 0;
  all.end = std::numeric_limits<std::uint64_t>::max();
  all.list_end = std::numeric_limits<std::uint64_t>::max();
  return all;
}

void rewrite_list(ListReader& list, ListWriter& out, const edit_span& edits,
                  const std::function<void()>& insert_block) {
  if (!edits.any) {
    out.copy_from(list.fd(), 0, edits.list_end, list.name());
    return;
  }
  out.copy_from(list.fd(), 0, edits.begin, list.name());
  if (edits.begin > 0) list.seek(edits.begin);
  for (;;) {
    const std::string_view line = list.read_line();
    if (is_opening_line(line)) {
      const bool ended = skip_old_block(list);
      insert_block();
      if (ended) return;
    } else {
      out.write_line(line);
    }
    if (list.at_eof()) return;
    const std::uint64_t here = list.offset();
    if (here >= edits.end) {
      // The rest comes back as it is.
      out.copy_from(list.fd(), here, edits.list_end - here, list.name());
      return;
    }
  }
}

}  // namespace toplist
