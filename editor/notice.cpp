/*
 * Holds notices in a first-in, first-out queue and draws one per call on row 25.
 */
#include "notice.h"

#include <deque>

#include "console.h"

namespace editor {

namespace {

std::deque<std::string>& queued() {
  static std::deque<std::string> notices;
  return notices;
}

}  // namespace

void post_notice(const std::string& text) {
  // A full 79 characters from column 1 end at column 80, so clear_to_eol still acts on row 25.
  queued().push_back(text.substr(0, 79));
}

void show_next_notice() {
  if (queued().empty()) return;
  const int column = dos::where_x();
  const int row = dos::where_y();
  dos::goto_xy(1, 25);
  dos::write_text(queued().front());
  dos::clear_to_eol();
  queued().pop_front();
  dos::goto_xy(column, row);
}

void clear_notices() {
  queued().clear();
}

}  // namespace editor
