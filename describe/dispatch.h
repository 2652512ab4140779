// The command line of describe: `describe <file> [<description file>]`. The first
// parameter's extension, upper-cased and cut to four characters, picks the reader; a
// missing first parameter or one that begins with "-", "/" or "?" shows the usage
// screen, except a host path such as "/srv/bbs/song.mod".
#pragma once

#include <string>

namespace describe {

using Reader = void (*)(std::string file_name, std::string desc_name);

constexpr const char* kDefaultDescription = "FILE_ID.DIZ";

// True when the first parameter asks for the usage screen (empty, or its first
// character is a usage character).
bool is_usage_request(const std::string& first_param);

// True when the first parameter is a host path, never an option: it begins with "/"
// and holds another "/" (no DOS option does).
bool is_host_path(const std::string& first_param);

// The reader for an extension as split_path gives it (".MOD"), or nullptr.
Reader reader_for_extension(const std::string& ext);

// The program: reads the parameters, runs at most one reader; 0 at the normal end.
int describe_main();

}  // namespace describe
