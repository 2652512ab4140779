// The ranking of a file area: ten slots of counter value and entry line, kept in
// order of non-increasing counter. rank_entry() takes the counted entries in file
// order; an entry ranks ahead of every slot whose counter is not higher, so on equal
// counters the later entry wins and empty slots (counter 0) fill last.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace toplist {

inline constexpr int kTopSlots = 10;
// A ranked line keeps the first 79 characters of the entry line.
inline constexpr std::size_t kTopLineCapacity = 79;
// What an empty slot shows, leading space included.
inline constexpr std::string_view kEmptySlotLine = " [Empty.ToP]";

struct TopEntry {
  std::uint8_t count = 0;
  std::string line;
};

class TopTable {
 public:
  TopTable();

  // Makes all ten slots empty: counter 0 and " [Empty.ToP]".
  void clear();

  // Puts the entry into the first slot whose counter is <= value; the slots from
  // there on move one rank down and rank 10 is lost. No slot qualifies: not kept.
  // True when an entry with this counter would be kept; never for a counter below 0.
  bool would_rank(int counter) const { return counter >= slots_.back().count; }

  void rank_entry(unsigned value, std::string_view line) {
    // Most entries of a long list rank below the tenth slot: told here, inline.
    if (value >= slots_.back().count) insert(value, line);
  }

  // Rank 1 to 10.
  const TopEntry& at_rank(int rank) const { return slots_[rank - 1]; }

 private:
  void insert(unsigned value, std::string_view line);

  std::array<TopEntry, kTopSlots> slots_;
  int filled_ = 0;  // slots that hold an entry, from rank 1 on; the rest are empty
};

}  // namespace toplist
