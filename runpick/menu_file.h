// Reading NC/VC ".MNU" menu files. A line is empty, a comment (";" first), a body line
// (a blank or a tab first: one command of the entry above it) or a title line (any
// other first character: it begins an entry and its whole text is the entry's item).
// A title line counts with its first 255 characters; a body line is always used
// whole: a command cut short would run as another command.
#pragma once

#include <string>
#include <vector>

#include "dos_file.h"

namespace runpick {

constexpr std::size_t kMenuLineCapacity = 255;

enum class LineKind { kEmpty, kComment, kBody, kTitle };

LineKind classify_line(const std::string& line);

// The lines of a menu file, by the text-file rules (CR ends a line and an LF behind
// it goes with it, Ctrl-Z ends the file), except that a lone LF ends a line as well:
// a menu written with a Linux editor has no CRs, and read by the DOS rules alone it
// would be one line, so its entries would silently be lost. No menu of the file
// managers holds an LF inside a line. Lines come whole, however long.
class MenuReader {
 public:
  // Opens the existing file `name` for reading; a failure is fatal.
  void open(const std::string& name);
  // The next line, whole; an empty text at the end.
  std::string next();
  // True when nothing more can be read.
  bool at_end();
  void close();

 private:
  dos::TextFile file_;
};

// A title line as the entry table holds it: its first 255 characters.
std::string title_text(const std::string& line);

// The title lines of the menu file `name` (title_text of each), in file order; none
// when the file probe does not find it. All are kept: the chooser has no limit of its own. A
// failure to open or read the file is fatal.
std::vector<std::string> read_entries(const std::string& name);

// Decides, line by line after a title line, which lines form the entry's block: body
// lines, and empty lines that follow a body line (an empty line takes the class of
// the line before it). The first other line ends the block.
class BlockRule {
 public:
  // True when `line`, the next line of the file, belongs to the block.
  bool takes(const std::string& line);

 private:
  bool previous_is_body_ = false;  // the title line is no body line
};

}  // namespace runpick
