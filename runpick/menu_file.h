// Reading NC/VC ".MNU" menu files. A line is empty, a comment (";" first), a body line
// (a blank or a tab first: one command of the entry above it) or a title line (any
// other first character: it begins an entry and its whole text is the entry's item).
// Lines are read into 255 characters, a longer line keeping its first 255.
#pragma once

#include <string>
#include <vector>

namespace runpick {

constexpr std::size_t kMenuLineCapacity = 255;

enum class LineKind { kEmpty, kComment, kBody, kTitle };

LineKind classify_line(const std::string& line);

// The title lines of the menu file `name`, in file order; none when the file probe
// does not find it. All are kept: the chooser has no limit of its own. A failure to
// open or read the file is fatal.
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
