// The description file that every reader writes: created anew as a text file, and
// refused when it is the very file being described (creating it would empty the input
// before it is read).
#pragma once

#include <string>

#include "dos_file.h"

namespace describe {

// Creates `desc_name` anew in `out`. `input` is the open file being described: when
// `desc_name` reaches the same file (another spelling, a hard or symbolic link), a
// message goes to standard error and the program ends with kSameFileExit before
// anything is created.
void create_description(dos::TextFile& out, const std::string& desc_name,
                        const dos::RecordFile& input);

// True when the two host paths name one existing file.
bool same_host_file(const std::string& host_a, const std::string& host_b);

// Exit code of the refusal above (the family of "access denied").
constexpr int kSameFileExit = 5;

}  // namespace describe
