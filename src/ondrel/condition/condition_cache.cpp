#include "ondrel/condition/condition_cache.h"

#include <algorithm>

namespace ondrel {

// note [warm entries]
// The input streams through the processor's caches and pushes out whatever a run has not
// touched for a megabyte or so, while most inputs meet most of their condition lines far
// less often: in an input of many distinct conditions each lookup of a rare one would wait
// for memory. The directive reader therefore asks for every entry once per stretch
// (64 KB) of input, at most kMaxSlots / 2 lines in a row; in the caches already, that costs
// an instruction each, and a lookup then finds its entry there.

void ConditionCache::remember(const Key& key, bool value, uint8_t extent) {
  if (key.length > kMaxText) return;
  if (!slots_ || 2 * (used_ + 1) > mask_ + 1) {
    if (!slots_ || mask_ + 1 < kMaxSlots) {
      grow();
    } else {
      clear();
    }
  }
  Entry& entry = entries_[used_];
  entry = Entry{};
  std::copy(key.words, key.words + kMaxText / 8, entry.words);
  entry.hash = key.hash;
  entry.length = static_cast<uint8_t>(key.length);
  entry.extent = extent;
  entry.value = value;
  place(key.hash, used_);
  ++used_;
}

void ConditionCache::clear() {
  if (slots_) std::fill(slots_.get(), slots_.get() + mask_ + 1, 0u);
  used_ = 0;
}

// In the first empty slot from where its hash leads; the table is never full.
void ConditionCache::place(uint32_t hash, size_t entry) {
  size_t i = hash & mask_;
  while (slots_[i] != 0) i = (i + 1) & mask_;
  slots_[i] = (hash >> 16) << 16 | static_cast<uint32_t>(entry + 1);
}

// Twice the slots and entries (kMinSlots at first), with the texts kept.
void ConditionCache::grow() {
  const size_t size = slots_ ? 2 * (mask_ + 1) : kMinSlots;
  std::unique_ptr<Entry[]> entries(new Entry[size / 2]);
  std::copy(entries_.get(), entries_.get() + used_, entries.get());
  entries_ = std::move(entries);
  slots_.reset(new uint32_t[size]());
  mask_ = size - 1;
  for (size_t i = 0; i < used_; ++i) place(entries_[i].hash, i);
}

}  // namespace ondrel
