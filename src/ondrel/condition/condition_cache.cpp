#include "ondrel/condition/condition_cache.h"

#include <utility>

namespace ondrel {

void ConditionCache::remember(const Key& key, bool value, uint8_t extent) {
  if (key.length > kMaxText) return;
  if (!slots_ || 2 * (used_ + 1) > mask_ + 1) {
    if (!slots_ || mask_ + 1 < kMaxSlots) {
      grow();
    } else {
      clear();
    }
  }
  Slot slot{};
  std::memcpy(slot.words, key.words, sizeof slot.words);
  slot.hash = key.hash;
  slot.length = static_cast<uint8_t>(key.length + 1);
  slot.extent = extent;
  slot.value = value;
  place(slot);
}

void ConditionCache::clear() {
  for (size_t i = 0; slots_ && i <= mask_; ++i) slots_[i].length = 0;
  used_ = 0;
}

// In the first empty slot from where its hash leads; the table is never full.
void ConditionCache::place(const Slot& slot) {
  size_t i = slot.hash & mask_;
  while (slots_[i].length != 0) i = (i + 1) & mask_;
  slots_[i] = slot;
  ++used_;
}

// Twice the slots (kMinSlots at first), with the texts kept.
void ConditionCache::grow() {
  const size_t old = slots_ ? mask_ + 1 : 0;
  const size_t size = old == 0 ? kMinSlots : 2 * old;
  std::unique_ptr<Slot[]> slots(new Slot[size]());
  std::swap(slots, slots_);
  mask_ = size - 1;
  used_ = 0;
  for (size_t i = 0; i < old; ++i) {
    if (slots[i].length != 0) place(slots[i]);
  }
}

}  // namespace ondrel
