#include "top_table.h"

#include <algorithm>

namespace toplist {

TopTable::TopTable() {
  // Each slot gets its line's room once; ranking then only swaps and refills.
  for (TopEntry& slot : slots_) slot.line.reserve(kTopLineCapacity);
  clear();
}

void TopTable::clear() {
  filled_ = 0;
  for (TopEntry& slot : slots_) {
    slot.count = 0;
    slot.line.assign(kEmptySlotLine);
  }
}

void TopTable::insert(unsigned value, std::string_view line) {
  auto found = std::find_if(slots_.begin(), slots_.end(),
                            [value](const TopEntry& slot) { return slot.count <= value; });
  if (found == slots_.end()) return;
  // The slot of rank 10 drops out; its storage is reused for the new entry.
  std::rotate(found, slots_.end() - 1, slots_.end());
  found->count = static_cast<std::uint8_t>(value);
  found->line.assign(line.substr(0, kTopLineCapacity));
  filled_ = std::min(filled_ + 1, kTopSlots);
}

}  // namespace toplist
