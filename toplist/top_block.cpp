/*
 * Builds the text of the new block from the ranking, the two totals and a date. The fixed lines
 * are made once, on first use, and handed out by reference; top_block() puts them around the
 * ranked lines and the statistic and ends each line with CR LF. The opening and closing lines
 * carry the markers by which a later scan finds the block, so a change to their first characters
 * must be matched there.
 */
#include "top_block.h"

namespace toplist {
namespace {

// Code page 437 frame characters.
constexpr char kDouble = '\xCD';       // ═
constexpr char kTopLeft = '\xC9';      // ╔
constexpr char kTopRight = '\xBB';     // ╗
constexpr char kVertical = '\xBA';     // ║
constexpr char kBottomLeft = '\xC8';   // ╚
constexpr char kBottomRight = '\xBC';  // ╝

std::string rule(std::size_t n) {
  return std::string(n, kDouble);
}

}  // namespace

const std::string& block_title_top() {
  // 1 space, 2 frame characters, 5 for the tag, 69 for the rule and 1 corner make 78.
  static const std::string line =
      std::string(" ") + kTopLeft + kDouble + "[ToP]" + rule(69) + kTopRight;
  return line;
}

const std::string& block_title_text() {
  // The text has 33 characters: 1 + 1 + 22 + 33 + 20 + 1 gives 78, so the right edge meets both
  // corners.
  static const std::string line = std::string(" ") + kVertical + std::string(22, ' ') +
                                  "Top downloaded files of this area" + std::string(20, ' ') +
                                  kVertical;
  return line;
}

const std::string& block_title_bottom() {
  static const std::string line = std::string(" ") + kBottomLeft + rule(75) + kBottomRight;
  return line;
}

const std::string& block_statistic_heading() {
  // Starts like the closing line but differs from it behind the bracket, so it does not end the
  // block early.
  static const std::string line = std::string(" ") + rule(2).append("[Area Statistic]") + rule(59);
  return line;
}

const std::string& block_closing() {
  static const std::string line = std::string(" ") + rule(2).append("[ToP]") + rule(70);
  return line;
}

std::string block_statistic(std::uint64_t total_files, std::uint64_t total_downloads,
                            const dos::Date& date) {
  return "    Total Files: " + std::to_string(total_files) +
         "     Total Downloads: " + std::to_string(total_downloads) +
         "     Updated: " + std::to_string(date.day) + "." + std::to_string(date.month) + "." +
         std::to_string(date.year);
}

std::string top_block(const TopTable& table, std::string_view line_prefix,
                      std::uint64_t total_files, std::uint64_t total_downloads,
                      const dos::Date& date) {
  std::string block;
  const auto line = [&block](std::string_view text) {
    block.append(text);
    block.append("\r\n");
  };
  line(block_title_top());
  line(block_title_text());
  line(block_title_bottom());
  // Empty slots are written as well, prefix included, so the block has sixteen lines however few
  // entries were ranked.
  for (int rank = 1; rank <= kTopSlots; ++rank) {
    // Goes in without a line end; the ranked line completes it.
    block.append(line_prefix);
    line(table.at_rank(rank).line);
  }
  line(block_statistic_heading());
  line(block_statistic(total_files, total_downloads, date));
  line(block_closing());
  return block;
}

}  // namespace toplist
