#include "menu_file.h"

#include "dos_file.h"
#include "dos_find.h"

namespace runpick {

LineKind classify_line(const std::string& line) {
  if (line.empty()) return LineKind::kEmpty;
  if (line[0] == ';') return LineKind::kComment;
  if (line[0] == ' ' || line[0] == '\t') return LineKind::kBody;
  return LineKind::kTitle;
}

std::vector<std::string> read_entries(const std::string& name) {
  std::vector<std::string> entries;
  if (!dos::file_exists(name)) return entries;
  dos::TextFile file;
  file.open_read(name);
  // The last line is examined too, so a final line without a line end counts.
  bool at_end = false;
  do {
    std::string line = file.read_line(kMenuLineCapacity);
    at_end = file.at_eof();
    if (classify_line(line) == LineKind::kTitle) entries.push_back(std::move(line));
  } while (!at_end);
  file.close();
  return entries;
}

bool BlockRule::takes(const std::string& line) {
  switch (classify_line(line)) {
    case LineKind::kEmpty:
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
