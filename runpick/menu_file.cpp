/*
 * Turns a menu file into the list of its title lines and tells which later lines belong to an
 * entry. classify_line decides by the first character alone, and read_entries and BlockRule both
 * rest on it. BlockRule carries one flag from line to line, so it must be given the lines in file
 * order.
 */
#include "menu_file.h"

#include "dos_find.h"

namespace runpick {

LineKind classify_line(const std::string& line) {
  if (line.empty()) return LineKind::kEmpty;
  if (line[0] == ';') return LineKind::kComment;
  if (line[0] == ' ' || line[0] == '\t') return LineKind::kBody;
  return LineKind::kTitle;
}

void MenuReader::open(const std::string& name) {
  file_.open_read(name, dos::LineEnds::kCrOrLf);
}

std::string MenuReader::next() {
  return file_.read_line(std::string::npos);
}

bool MenuReader::at_end() {
  return file_.at_eof();
}

void MenuReader::close() {
  file_.close();
}

std::string title_text(const std::string& line) {
  return line.substr(0, kMenuLineCapacity);
}

std::vector<std::string> read_entries(const std::string& name) {
  std::vector<std::string> entries;
  if (!dos::file_exists(name)) return entries;
  MenuReader file;
  file.open(name);
  // The last line is examined too, so a final line without a line end counts.
  bool at_end = false;
  do {
    std::string line = file.next();
    at_end = file.at_end();
    if (classify_line(line) == LineKind::kTitle) entries.push_back(title_text(line));
  } while (!at_end);
  file.close();
  return entries;
}

bool BlockRule::takes(const std::string& line) {
  switch (classify_line(line)) {
    case LineKind::kEmpty:
      // The flag stays as it was: after " one" two empty lines are both taken, while one right
      // after the title is refused.
      return previous_is_body_;
    case LineKind::kBody:
      previous_is_body_ = true;
      return true;
    case LineKind::kComment:
    case LineKind::kTitle:
      break;
  }
  previous_is_body_ = false;
  return false;
}

}  // namespace runpick
