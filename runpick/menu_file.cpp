#include "menu_file.h"

#include "dos_find.h"

namespace runpick {
namespace {

// A line as the text-file rules end it is read whole and then split at its LFs: a
// whole menu written without CRs is such one line. Nothing is cut, so a menu that
// holds no line end at all is held in memory whole while it is read.
constexpr std::size_t kWholeRecord = std::string::npos;

}  // namespace

LineKind classify_line(const std::string& line) {
  if (line.empty()) return LineKind::kEmpty;
  if (line[0] == ';') return LineKind::kComment;
  if (line[0] == ' ' || line[0] == '\t') return LineKind::kBody;
  return LineKind::kTitle;
}

void MenuReader::open(const std::string& name) {
  file_.open_read(name);
  record_.clear();
  next_ = std::string::npos;
}

std::string MenuReader::next() {
  if (next_ == std::string::npos) {
    record_ = file_.read_line(kWholeRecord);
    next_ = 0;
  }
  const std::size_t lf = record_.find('\n', next_);
  if (lf == std::string::npos && next_ == 0) {
    // The usual case, a line without LFs: the record is the line.
    std::string line = std::move(record_);
    record_.clear();
    next_ = std::string::npos;
    return line;
  }
  const std::size_t end = lf == std::string::npos ? record_.size() : lf;
  std::string line = record_.substr(next_, end - next_);
  // An LF that ends the record ends its last line, as the CR LF it stands before (or
  // the end of the file) would: no empty line follows it.
  next_ = lf == std::string::npos || lf + 1 == record_.size() ? std::string::npos : lf + 1;
  return line;
}

bool MenuReader::at_end() {
  return next_ == std::string::npos && file_.at_eof();
}

void MenuReader::close() {
  file_.close();
  record_.clear();
  next_ = std::string::npos;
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
