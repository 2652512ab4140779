// The sixteen lines of the top-ten block: a framed title (lines 1 to 3), the ten
// ranked lines behind the beginning prefix (4 to 13), the area statistic (14, 15) and
// the closing line (16). Texts in code page 437, without their line ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos_env.h"
#include "top_table.h"

namespace toplist {

// Lines 1, 2, 3, 14 and 16, each 78 characters.
const std::string& block_title_top();
const std::string& block_title_text();
const std::string& block_title_bottom();
const std::string& block_statistic_heading();
const std::string& block_closing();

// Line 15: the totals and the date as day.month.year, numbers without fill.
std::string block_statistic(std::uint64_t total_files, std::uint64_t total_downloads,
                            const dos::Date& date);

// The whole block, sixteen lines with their CR LF: `line_prefix` goes in front of each
// of the ten ranked lines of `table`.
std::string top_block(const TopTable& table, std::string_view line_prefix,
                      std::uint64_t total_files, std::uint64_t total_downloads,
                      const dos::Date& date);

}  // namespace toplist
