#pragma once
// A set of symbol indices as a bit vector: the look-ahead and FIRST sets of the LALR builder.

#include <cstdint>
#include <vector>

namespace cgtc {

class SymbolSet {
 public:
  /// An empty set able to hold the indices 0 .. size-1.
  explicit SymbolSet(size_t size = 0) : words_((size + 63) / 64, 0) {}

  /// Adds `i`, which must be below the size.
  void set(size_t i) { words_[i / 64] |= uint64_t{1} << (i % 64); }
  /// Removes `i`, which must be below the size.
  void reset(size_t i) { words_[i / 64] &= ~(uint64_t{1} << (i % 64)); }
  /// True when `i` (below the size) is a member.
  bool test(size_t i) const { return (words_[i / 64] >> (i % 64)) & 1; }

  /// Adds every member of `other` (of the same size); true when that added any.
  bool unite(const SymbolSet& other) {
    bool changed = false;
    for (size_t w = 0; w < words_.size(); ++w) {
      uint64_t merged = words_[w] | other.words_[w];
      changed = changed || merged != words_[w];
      words_[w] = merged;
    }
    return changed;
  }

  /// Calls `f(index)` for every member, in increasing order.
  template <class F>
  void forEach(F f) const {
    for (size_t w = 0; w < words_.size(); ++w) {
      if (words_[w] == 0) continue;
      for (size_t b = 0; b < 64; ++b)
        if ((words_[w] >> b) & 1) f(w * 64 + b);
    }
  }

  /// True when both sets hold the same members.
  bool operator==(const SymbolSet& other) const { return words_ == other.words_; }

 private:
  std::vector<uint64_t> words_;
};

}  // namespace cgtc
