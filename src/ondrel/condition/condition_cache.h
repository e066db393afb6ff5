#pragma once
// ConditionCache: the values of the condition texts a run has already evaluated. The
// defines do not change during a run, so the same text has the same value each time; only
// texts whose evaluation succeeded are kept, so every error is still found where it stands.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace ondrel {

class ConditionCache {
 public:
  /// The longest text that is kept; a longer one is evaluated each time.
  static constexpr size_t kMaxText = 56;
  /// The slots at first and at most. The table doubles before it is more than half full;
  /// at kMaxSlots it is emptied instead, so the memory stays the same however many
  /// distinct conditions an input holds.
  static constexpr size_t kMinSlots = 64;
  static constexpr size_t kMaxSlots = 2048;
  static_assert(kMaxSlots / 2 < 0xFFFF, "an entry's place fits a slot's low half");

  enum class Value : uint8_t { Unknown, False, True };

  /// A text as the table reads it: its bytes in words, zeros after them (the eighth word
  /// is room for a 64-byte store and always zero), with its length and hash. Every word is
  /// hashed and compared whatever the length, so that a lookup takes the same steps for
  /// every text.
  struct Key {
    uint64_t words[8];
    uint32_t length;
    uint32_t hash;
  };
  /// The key of `text`, which holds at most kMaxText bytes.
  static Key keyOf(std::string_view text) {
    Key key{};
    std::memcpy(key.words, text.data(), text.size());
    key.length = static_cast<uint32_t>(text.size());
    seal(key);
    return key;
  }
  /// Sets the hash of a key whose words and length are filled in.
  static void seal(Key& key) {
    constexpr uint64_t kMul = 0xFF51AFD7ED558CCDull;
    auto part = [&key](int i, uint64_t salt, int turn) {  // turn in 1..63
      uint64_t h = (key.words[i] ^ salt) * kMul;
      return h << turn | h >> (64 - turn);
    };
    // Seven products side by side, then one more to spread every bit into the high half.
    uint64_t h = (key.words[0] ^ 0x9E3779B97F4A7C15ull) * kMul ^ part(1, 0xC2B2AE3D27D4EB4Full, 9) ^
                 part(2, 0x165667B19E3779F9ull, 18) ^ part(3, 0x27D4EB2F165667C5ull, 27) ^
                 part(4, 0x94D049BB133111EBull, 36) ^ part(5, 0xBF58476D1CE4E5B9ull, 45) ^
                 part(6, 0xD6E8FEB86659FD93ull, 54) ^ key.length;
    h ^= h >> 29;
    key.hash = static_cast<uint32_t>(h * 0xC4CEB9FE1A85EC53ull >> 32);
  }

  /// What is remembered for a key: its value, and the number the caller kept with it.
  struct Known {
    Value value = Value::Unknown;
    uint8_t extent = 0;
  };
  Known find(const Key& key) const {
    if (!slots_) return Known{};
    const uint32_t tag = key.hash >> 16;
    for (size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      const uint32_t slot = slots_[i];
      if (slot == 0) return Known{};
      if (slot >> 16 != tag) continue;
      const Entry& entry = entries_[(slot & 0xFFFF) - 1];
      if (entry.hash == key.hash && entry.length == key.length && sameWords(entry, key)) {
        return Known{entry.value ? Value::True : Value::False, entry.extent};
      }
    }
  }
  /// Asks the memory for every entry, so that the next lookups find them in the caches
  /// (see note [warm entries] in condition_cache.cpp).
  void warm() const {
    for (size_t i = 0; i < used_; ++i) __builtin_prefetch(&entries_[i]);
  }
  /// Remembers `value` and `extent` for `key`, which find() does not know. The slots are
  /// allocated at the first call.
  void remember(const Key& key, bool value, uint8_t extent);

  /// The value remembered for `text`, or Unknown.
  Value find(std::string_view text) const {
    if (!slots_ || text.size() > kMaxText) return Value::Unknown;
    return find(keyOf(text)).value;
  }
  /// Remembers `value` for `text`, which find() does not know; texts longer than kMaxText
  /// are not kept.
  void remember(std::string_view text, bool value) {
    if (text.size() <= kMaxText) remember(keyOf(text), value, 0);
  }

  /// Forgets every text; `owner` says for what the values hold from now on (the tables
  /// and defines they were found with), see matches().
  void reset(uint64_t owner) {
    owner_ = owner;
    clear();
  }
  /// True when the values were found for `owner`.
  bool matches(uint64_t owner) const { return owner_ == owner; }
  /// The texts kept, and the slots that hold them (0 before the first remember()).
  size_t size() const { return used_; }
  size_t slotCount() const { return slots_ ? mask_ + 1 : 0; }

 private:
  // A text with what is kept for it, one cache line each, in the order they came.
  struct alignas(64) Entry {
    uint64_t words[kMaxText / 8];
    uint32_t hash;
    uint8_t length;
    uint8_t extent;
    bool value;
  };
  static_assert(sizeof(Entry) == 64, "an entry fills one cache line");

  static bool sameWords(const Entry& entry, const Key& key) {
    uint64_t differ = 0;
    for (size_t i = 0; i < kMaxText / 8; ++i) differ |= entry.words[i] ^ key.words[i];
    return differ == 0;
  }
  void clear();
  void grow();
  void place(uint32_t hash, size_t entry);

  // Open addressing with linear probing over slots of four bytes: 0 when empty, else the
  // high half of the entry's hash and, below it, the entry's place plus one. A lookup reads
  // an entry only where the halves agree.
  std::unique_ptr<uint32_t[]> slots_;
  std::unique_ptr<Entry[]> entries_;  // half as many as slots
  size_t mask_ = 0;                   // the number of slots less one
  size_t used_ = 0;                   // entries that hold a text
  uint64_t owner_ = 0;
};

}  // namespace ondrel
