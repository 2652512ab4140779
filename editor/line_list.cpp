#include "line_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console.h"
#include "dos_error.h"
#include "memory_budget.h"
#include "notice.h"
#include "screen_view.h"

namespace editor {

EditorState state;

void LineRecord::set(std::string_view s) {
  // Cut before the cast: 79 fits in a byte, while a size of 300 would wrap to 44.
  length = static_cast<std::uint8_t>(std::min<std::size_t>(s.size(), kLineCapacity));
  if (length > 0) std::memcpy(text, s.data(), length);
}

dos::RecordPool& line_pool() {
  // The kernel never refuses memory: without a ceiling of our own a hostile file would
  // end in the OOM killer instead of the low-memory message. BBS_POOL_LIMIT, which the
  // pool reads itself, sets another one for tests (0: none).
  struct LinePool {
    dos::RecordPool records{sizeof(LineRecord)};
    LinePool() {
      if (std::getenv("BBS_POOL_LIMIT") == nullptr) {
        records.set_limit(default_line_limit(sizeof(LineRecord)));
      }
    }
  };
  static LinePool pool;
  return pool.records;
}

namespace {

dos::RecordPool& soft_pool() {
  static bool configured = false;
  dos::RecordPool& pool = line_pool();
  if (!configured) {
    pool.set_fail_soft(true);
    configured = true;
  }
  return pool;
}

}  // namespace

bool new_line_record(LineRecord*& slot) {
  void* raw = nullptr;
  try {
    raw = soft_pool().allocate();
  } catch (const std::bad_alloc&) {
    raw = nullptr;
  }
  // The links and the length are not set here; the caller fills them in, as init_editor does.
  slot = static_cast<LineRecord*>(raw);
  if (slot != nullptr) return true;
  dos::goto_xy(1, 25);
  dos::write_text(" MALO PAMATI! ");
  // Held for a moment so that it can be read before the row is blanked again.
  dos::delay(400);
  dos::goto_xy(1, 25);
  dos::clear_to_eol();
  return false;
}

void free_line_record(LineRecord* record) {
  if (record != nullptr) soft_pool().release(record);
}

void release_document() {
  LineRecord* line = state.first_line;
  while (line != nullptr) {
    // Read before the release, after which the record must not be touched.
    LineRecord* next = line->next;
    free_line_record(line);
    line = next;
  }
  state.first_line = state.top_line = state.current_line = nullptr;
}

void reset_editor_state() {
  release_document();
  line_pool().set_limit(0);
  clear_notices();
  state = EditorState{};
}

void init_editor() {
  soft_pool();
  release_document();
  clear_notices();
  blank_rows(1, 14);
  state.cursor_column = 1;
  state.cursor_row = 1;
  state.insert_mode = true;
  state.redraw_pending = true;
  state.redraw_line_only = false;
  state.quit_requested = false;
  state.modified = false;
  state.scratch_text.clear();
  if (!new_line_record(state.first_line)) {
    // Not even the first line could be had: there is nothing to edit with.
    dos::end_program(203);
  }
  state.current_line = state.first_line;
  state.top_line = state.first_line;
  state.current_line->prev = nullptr;
  state.current_line->next = nullptr;
  state.current_line->set(" ");
}

long count_lines() {
  long n = 0;
  for (const LineRecord* l = state.first_line; l != nullptr; l = l->next) ++n;
  return n;
}

LineRecord* line_at(long n) {
  LineRecord* l = state.first_line;
  while (l != nullptr && n > 1) {
    l = l->next;
    --n;
  }
  // An n below 1 skips the loop and gives nullptr. With five lines, n = 6 takes five steps,
  // reaches n == 1 and returns the null end of the list.
  return n == 1 ? l : nullptr;
}

long line_number(const LineRecord* line) {
  long n = 1;
  for (const LineRecord* l = state.first_line; l != nullptr; l = l->next, ++n) {
    if (l == line) return n;
  }
  return 0;
}

}  // namespace editor
