// The help text that travels behind the program image in the executable file: the
// image's end is found from the executable header (ELF, or the DOS MZ header), and
// every byte behind it is the help block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace describe {

// Reads `n` bytes at `offset` of the executable into `out`; false when they are not
// all there.
using ReadAt = std::function<bool(std::uint64_t offset, unsigned char* out, std::size_t n)>;

// Where the image ends in a file of `file_size` bytes. ELF (32 or 64 bits, either byte
// order): where the section header table ends or the last segment's file data ends,
// whichever is later. MZ: (pages - 1) * 512 + bytes in the last page, or pages * 512
// when that count is 0, in 16-bit arithmetic. A header that is neither, or that points
// past the end of the file, leaves no help block: the result is `file_size`.
std::uint64_t image_size(const ReadAt& read_at, std::uint64_t file_size);

// The help block of the program's own executable (param_str(0)), as stored. Failures to
// open or read the file are fatal.
std::string appended_help_text();

// Prints the help block of the program's own executable (param_str(0)) at the cursor,
// byte by byte through write_text. Failures to open or read the file are fatal.
void print_appended_help();

// The help block as lines: CR LF or LF ends a line, a Ctrl-Z ends the text (for plain
// output, where no terminal takes the control characters).
std::vector<std::string> appended_help_lines();

// The same lines through write_line.
void print_appended_help_lines();

}  // namespace describe
