// Expected bytes of the top-ten block for the tests, spelt out on their own rather
// than taken from the program's code.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace toplist::testing {

inline std::string eq(int n) {
  return std::string(static_cast<std::size_t>(n), '\xCD');
}

// Today as the statistic writes it: day.month.year without fill.
inline std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_mday) + "." + std::to_string(local.tm_mon + 1) + "." +
         std::to_string(local.tm_year + 1900);
}

// The whole block with its CR LF line ends; `ranked` holds the ten ranked lines as
// they appear, prefix included.
inline std::string expected_block(const std::vector<std::string>& ranked, unsigned files,
                                  unsigned downloads) {
  std::string block;
  block += " \xC9\xCD[ToP]" + eq(69) + "\xBB\r\n";
  block += " \xBA" + std::string(22, ' ') + "Top downloaded files of this area" +
           std::string(20, ' ') + "\xBA\r\n";
  block += " \xC8" + eq(75) + "\xBC\r\n";
  for (const std::string& line : ranked) block += line + "\r\n";
  block += " " + eq(2) + "[Area Statistic]" + eq(59) + "\r\n";
  block += "    Total Files: " + std::to_string(files) +
           "     Total Downloads: " + std::to_string(downloads) + "     Updated: " + today() +
           "\r\n";
  block += " " + eq(2) + "[ToP]" + eq(70) + "\r\n";
  return block;
}

// Ten ranked lines: the given ones, then empty slots, each behind `prefix`.
inline std::vector<std::string> ranked(const std::string& prefix,
                                       const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(prefix + line);
  while (out.size() < 10) out.push_back(prefix + " [Empty.ToP]");
  return out;
}

inline std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace toplist::testing
