/*
 * Edits a text held as a doubly linked list of line records, at the position kept in the shared
 * editor state. Within a line, a copy of the text is changed and stored back with set, which cuts
 * it at the line capacity. When lines are joined or deleted, the neighbours are linked to each
 * other and the state is moved off the old record before it is freed. Typing and deleting a
 * character also limit the redraw to the current line; operations that add or remove lines do not.
 */
#include "edit_ops.h"

#include <array>
#include <string>

#include "console.h"
#include "line_list.h"
#include "screen_view.h"

namespace editor {

namespace {

constexpr std::array<std::uint8_t, 256> make_compose_table() {
  std::array<std::uint8_t, 256> t{};
  // Every code starts out mapped to itself, so keys without a pair pass through unchanged.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  struct Pair {
    char key;
    std::uint8_t code;
  };
  constexpr Pair pairs[] = {
      {'1', 191}, {'2', 253}, {'A', 30},  {'B', 225}, {'C', 60},  {'E', 228}, {'F', 213},
      {'H', 215}, {'I', 179}, {'J', 217}, {'L', 192}, {'N', 239}, {'P', 20},  {'R', 218},
      {'S', 90},  {'T', 194}, {'V', 251}, {'a', 224}, {'b', 11},  {'c', 60},  {'d', 235},
      {'e', 238}, {'f', 213}, {'i', 173}, {'j', 245}, {'n', 252}, {'o', 248}, {'r', 169},
      {'s', 122}, {'t', 212}, {'u', 230}, {'v', 31},  {'y', 231},
  };
  for (const Pair& p : pairs) t[static_cast<unsigned char>(p.key)] = p.code;
  return t;
}

constexpr std::array<std::uint8_t, 256> kComposeTable = make_compose_table();

}  // namespace

std::uint8_t compose_lookup(std::uint8_t c) {
  return kComposeTable[c];
}

std::uint8_t compose_character(std::uint8_t c) {
  dos::goto_xy(kComposeMarkColumn, 25);
  dos::write_text(std::string(1, static_cast<char>(kComposeMark)));
  return compose_lookup(c);
}

void type_character(std::uint8_t c) {
  std::uint8_t e = c;
  if (state.compose_mode) e = compose_character(c);
  state.scratch_text.assign(1, static_cast<char>(e));

  LineRecord* line = state.current_line;
  std::string text = line->str();
  // The cursor may stand behind the end of the text, so the gap is filled with blanks: x typed at
  // column 10 of an empty line follows nine of them.
  while (static_cast<int>(text.size()) < state.cursor_column - 1 &&
         static_cast<int>(text.size()) < kLineCapacity) {
    text.push_back(' ');
  }
  const int pos = state.cursor_column - 1;  // 0-based position of the cursor
  // Just behind the last character there is nothing to overwrite, so overwrite mode inserts there
  // too. This also brings it to the column 80 check.
  if (state.insert_mode || static_cast<int>(text.size()) < state.cursor_column) {
    if (state.cursor_column >= kLastColumn) {
      // Column 80 holds no character: the filling stays, the bell sounds.
      line->set(text);
      dos::write_text("\a");
      return;
    }
    text.insert(static_cast<std::size_t>(pos), state.scratch_text);
  } else {
    text[static_cast<std::size_t>(pos)] = static_cast<char>(e);
  }
  // A full line loses its last character when one is inserted.
  line->set(text);
  ++state.cursor_column;
  state.redraw_pending = true;
  state.redraw_line_only = true;
}

void delete_character() {
  LineRecord* line = state.current_line;
  if (state.cursor_column <= line->length) {
    std::string text = line->str();
    text.erase(static_cast<std::size_t>(state.cursor_column - 1), 1);
    line->set(text);
  }
  state.redraw_pending = true;
  state.redraw_line_only = true;
}

void delete_left() {
  if (state.cursor_column > 1) {
    // Behind the end of the line this only moves the cursor: with "abc" and column 6 it goes to 5,
    // where delete_character finds nothing to remove.
    cursor_left();
    delete_character();
    return;
  }
  LineRecord* line = state.current_line;
  LineRecord* p = line->prev;
  if (p == nullptr) return;
  cursor_up();
  // Must be taken before the join lengthens p: "abc" and "def" give column 4, on the d.
  state.cursor_column = p->length + 1;
  p->set(p->str() + line->str());
  p->next = line->next;
  if (line->next != nullptr) line->next->prev = p;
  free_line_record(line);
  state.current_line = p;
  state.redraw_pending = true;
}

void split_line() {
  LineRecord* n = nullptr;
  // The record is obtained before anything changes, so a failure leaves the text intact.
  if (!new_line_record(n)) return;
  LineRecord* line = state.current_line;
  state.scratch_text = line->str();
  const std::size_t cut = static_cast<std::size_t>(state.cursor_column - 1);
  line->set(state.scratch_text.substr(0, cut));
  // The cursor can be beyond the text, and substr throws when its start is past the end.
  n->set(cut < state.scratch_text.size() ? std::string_view(state.scratch_text).substr(cut)
                                         : std::string_view());
  if (line->next != nullptr) line->next->prev = n;
  n->next = line->next;
  n->prev = line;
  line->next = n;
  cursor_down();
  line_home();
  state.redraw_pending = true;
}

void delete_line() {
  LineRecord* line = state.current_line;
  // The list keeps at least one record, so the only line is emptied instead of removed.
  if (line->prev == nullptr && line->next == nullptr) {
    line->set("");
    state.redraw_pending = true;
    return;
  }
  // Scrolls back a line so that top_line does not go on naming the record about to be freed. On
  // the first line there is nothing above, and the branch below moves top_line forward.
  if (line == state.top_line) cursor_up();
  if (line->next != nullptr) line->next->prev = line->prev;
  if (line->prev == nullptr) {
    state.first_line = line->next;
    state.top_line = state.first_line;
  } else {
    line->prev->next = line->next;
  }
  // No line follows to take the place of a deleted last line, so the cursor goes up a row.
  if (line->next == nullptr && state.cursor_row > 1) --state.cursor_row;
  state.redraw_pending = true;
  // The key loop derives the current line anew; until then it names a live line.
  state.current_line = line->next != nullptr ? line->next : line->prev;
  free_line_record(line);
}

}  // namespace editor
