#include "menu_file.h"

#include <algorithm>

#include "dos_find.h"

namespace runpick {
namespace {

// A line as the text-file rules end it is read up to this length and then split at
// its LFs: a whole menu written without CRs is such one line. Beyond it the rest of
// that line is skipped, so a file without any line end costs no more memory than this.
constexpr std::size_t kRecordCapacity = std::size_t{1} << 24;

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
    record_ = file_.read_line(kRecordCapacity);
    next_ = 0;
  }
  const std::size_t lf = record_.find('\n', next_);
  if (lf == std::string::npos && next_ == 0) {
    // The usual case, a line without LFs: the record is the line.
    std::string line = std::move(record_);
    record_.clear();
    if (line.size() > kMenuLineCapacity) line.resize(kMenuLineCapacity);
    next_ = std::string::npos;
    return line;
  }
  const std::size_t end = lf == std::string::npos ? record_.size() : lf;
  std::string line = record_.substr(next_, std::min(end - next_, kMenuLineCapacity));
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
