#pragma once
// ConditionCache: the values of the condition texts a run has already evaluated. The
// defines do not change during a run, so the same text has the same value each time; only
// texts whose evaluation succeeded are kept, so every error is still found where it stands.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ondrel {

class ConditionCache {
 public:
  /// The longest text that is kept; a longer one is evaluated each time.
  static constexpr size_t kMaxText = 58;
  /// The slots at first and at most. The table doubles before it is more than half full;
  /// at kMaxSlots it is emptied instead, so the memory stays the same however many
  /// distinct conditions an input holds.
  static constexpr size_t kMinSlots = 64;
  static constexpr size_t kMaxSlots = 2048;

  enum class Value : uint8_t { Unknown, False, True };

  /// The value remembered for `text`, or Unknown.
  Value find(std::string_view text) const {
    if (!slots_ || text.size() > kMaxText) return Value::Unknown;
    const uint32_t hash = hashOf(text);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.length == 0) return Value::Unknown;
      if (slot.hash == hash && slot.length == text.size() + 1 && sameText(slot.text, text.data(), text.size())) {
        return slot.value ? Value::True : Value::False;
      }
    }
  }
  /// Remembers `value` for `text`, which find() does not know; texts longer than kMaxText
  /// are not kept. The slots are allocated at the first call.
  void remember(std::string_view text, bool value);
  /// Forgets every text; `owner` says for what the values hold from now on (the engine
  /// and defines they were found with), see matches().
  void reset(uint64_t owner) {
    owner_ = owner;
    clear();
  }
  /// True when the values were found for `owner`.
  bool matches(uint64_t owner) const { return owner_ == owner; }

 private:
  struct Slot {
    uint32_t hash;
    uint8_t length;  // the text's length plus one; 0: empty
    bool value;
    char text[kMaxText];
  };
  // Open addressing with linear probing. The texts are short: they are hashed and compared
  // eight bytes at a time, the last eight overlapping the ones before.
  static uint64_t load8(const char* p) {
    uint64_t word;
    std::char_traits<char>::copy(reinterpret_cast<char*>(&word), p, 8);
    return word;
  }
  static uint64_t load4(const char* p) {
    uint32_t word;
    std::char_traits<char>::copy(reinterpret_cast<char*>(&word), p, 4);
    return word;
  }
  // A text under eight bytes as one word.
  static uint64_t shortWord(const char* p, size_t n) {
    if (n >= 4) return load4(p) | load4(p + n - 4) << 32;
    uint64_t word = 0;
    for (size_t i = 0; i < n; ++i) word = word << 8 | static_cast<unsigned char>(p[i]);
    return word;
  }
  static uint32_t hashOf(std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ n;
    auto mix = [&hash](uint64_t word) {
      hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 29;
    };
    if (n >= 8) {
      for (size_t i = 0; i + 8 < n; i += 8) mix(load8(p + i));
      mix(load8(p + n - 8));  // overlaps the word before
    } else {
      mix(shortWord(p, n));
    }
    return static_cast<uint32_t>(hash * 0xC4CEB9FE1A85EC53ull >> 32);
  }
  // Two texts of `n` bytes, read as hashOf reads them.
  static bool sameText(const char* a, const char* b, size_t n) {
    if (n < 8) return shortWord(a, n) == shortWord(b, n);
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (load8(a + i) != load8(b + i)) return false;
    }
    return load8(a + n - 8) == load8(b + n - 8);
  }
  void clear();
  void grow();
  void place(const Slot& slot);

  std::unique_ptr<Slot[]> slots_;
  size_t mask_ = 0;  // the number of slots less one
  size_t used_ = 0;  // slots that hold a text
  uint64_t owner_ = 0;
};

}  // namespace ondrel
