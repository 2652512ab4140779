// The default ceiling of the line records. Linux does not refuse memory when asked for
// it: a file of millions of empty lines (10 MB of CR bytes) would run the machine out
// of memory and end in the kernel's OOM killer, never in the editor's low-memory path.
// So the pool is given a ceiling from the memory the machine has for us: half of the
// least of the memory available (MemAvailable), the address-space and data-size limits
// (RLIMIT_AS, RLIMIT_DATA) and the room left in the memory control group, divided by
// the bytes of one record, kept between a floor and a cap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace editor {

// Fewest and most records the default allows: the floor keeps the editor usable where
// the figures say little, the cap (a 240 MB text at 60 characters a line, four times a
// million lines) keeps a hostile file within bounds where memory is plenty.
constexpr std::size_t kLeastLineRecords = 100'000;
constexpr std::size_t kMostLineRecords = 4'000'000;

// What the system says about memory, in bytes; 0 where it says nothing (no limit).
struct MemoryFigures {
  std::uint64_t available = 0;      // MemAvailable, else free pages
  std::uint64_t address_limit = 0;  // RLIMIT_AS
  std::uint64_t data_limit = 0;     // RLIMIT_DATA
  std::uint64_t group_room = 0;     // the control group's limit less its usage
};

// The records the figures allow (see above).
std::size_t line_limit_for(const MemoryFigures& figures, std::size_t record_size);
// The figures of this process and machine now.
MemoryFigures measured_memory();
// line_limit_for(measured_memory(), record_size).
std::size_t default_line_limit(std::size_t record_size);

}  // namespace editor
