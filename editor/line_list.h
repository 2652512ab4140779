// The document as a doubly linked list of fixed-size line records, the editor's state,
// and the one routine through which every new line record is requested.
//
// Records come from a limited pool that gives no record (instead of ending the
// program) when it is exhausted; the request then writes " MALO PAMATI! " on row 25
// and blanks the row again. The pool's ceiling is derived from the memory the machine
// has (memory_budget.h) unless BBS_POOL_LIMIT sets it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "buffered_io.h"
#include "line_pool.h"

namespace editor {

constexpr int kLineCapacity = 79;  // characters a line holds
constexpr int kTextRows = 23;      // text rows 1..23 are screen rows 2..24
constexpr int kLastColumn = 80;    // the cursor may stand here, a character never

struct LineRecord {
  LineRecord* prev;
  LineRecord* next;
  std::uint8_t length;
  char text[kLineCapacity];

  std::string str() const { return std::string(text, length); }
  // Stores `s`, keeping at most its first 79 characters.
  void set(std::string_view s);
};

// The backup a lossy load made due (file_io.h): the first save keeps the file in it.
struct DueBackup {
  bool due = false;
  std::string file_host;  // the file as it was loaded
  int number = 0;         // the name row 25 gave: 0 for NAME.bak, n for NAME.bak.n
};

// What stood at the file's name when the file was loaded, or last saved: the save
// writes nothing when it finds anything else there, until the user has been told.
struct NameState {
  bool link = false;       // a symbolic link stood at the name
  bool absent = true;      // no file behind the name (a new file, a link to nothing)
  dos::FileIdentity file;  // the file behind the name, unless absent
  bool operator==(const NameState&) const = default;
};

// All that the editor keeps while it runs, in one place: the document and the view,
// the modes, the key loop's flags and the save's due backup. The program is
// single-threaded; its modules work on the one instance below.
struct EditorState {
  LineRecord* first_line = nullptr;
  LineRecord* top_line = nullptr;
  LineRecord* current_line = nullptr;
  int cursor_column = 1;  // 1..80
  int cursor_row = 1;     // 1..23
  bool insert_mode = true;
  bool compose_mode = false;
  bool redraw_pending = true;
  bool redraw_line_only = false;
  bool quit_requested = false;
  bool modified = false;  // the document differs from what was last saved
  std::string file_name;
  std::string scratch_text;
  DueBackup backup;
  NameState loaded;
  // Row 25 said that the name holds something else than what was loaded: the next
  // save writes over it.
  bool save_over_change = false;
};

// The one instance of the editor state.
extern EditorState state;

// For tests: gives the document's lines back to the pool, lifts the pool's limit and
// puts the state back as it is before the editing starts.
void reset_editor_state();

// The pool the line records come from (fail-soft; the default ceiling, or
// BBS_POOL_LIMIT, limits it).
dos::RecordPool& line_pool();

// Requests one record and stores it, or nullptr, in `slot`. On failure writes the
// low-memory message on row 25, blanks the row again and returns false.
bool new_line_record(LineRecord*& slot);
// Gives one record back to the pool.
void free_line_record(LineRecord* record);

// The start state: one line holding a blank, cursor at 1,1, insert mode on, a full
// redraw pending; screen rows 2 to 15 blanked. compose_mode is left alone.
void init_editor();

// Gives every line of the document back to the pool and empties the list.
void release_document();

// For tests, which look at the document by line number (the editor walks the list):
// the number of lines in the document,
long count_lines();
// the line with 1-based number `n` from first_line, or nullptr,
LineRecord* line_at(long n);
// and the 1-based number of `line` in the document.
long line_number(const LineRecord* line);

}  // namespace editor
