// The CorelDRAW drawing reader: a file that begins with "RIFF" is described by the two
// NUL-ended texts that follow its first 42 bytes, any other file by a fixed message.
#pragma once

#include <string>

namespace describe {

// Reads `file_name`, writes the description into `desc_name` (created anew only after
// the first 42 bytes have been read). Every file failure is fatal.
void describe_cdr(std::string file_name, std::string desc_name);

}  // namespace describe
