// The command line, the environment and the date, as DOS programs see them.
#pragma once

#include <string>
#include <vector>

namespace dos {

// Keeps argv for param_count/param_str; param_str(0) becomes the real path of the
// running program (/proc/self/exe), falling back to argv[0].
void init_params(int argc, char** argv);

// For tests: the parameters 1..n and the value of param_str(0).
void set_params(const std::vector<std::string>& params, const std::string& program_path = "");

int param_count();
// An index past the last parameter gives an empty string.
std::string param_str(int index);

// The name is upper-cased and cut to 31 characters; the value is cut to 255; empty
// when there is none.
std::string get_env(const std::string& name);

struct Date {
  int year;
  int month;        // 1..12
  int day;          // 1..31
  int day_of_week;  // 0 Sunday .. 6 Saturday
};

// The local date.
Date get_date();

}  // namespace dos
