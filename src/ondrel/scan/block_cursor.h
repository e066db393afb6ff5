#pragma once
// The run loop's way through the stop masks of a stretch's 64-byte blocks (note [block
// masks] in run_loop.cpp), for one form of the masks (scan_blocks.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ondrel/scan/scan_blocks.h"

namespace ondrel {

/// The stop masks of the 64-byte block that holds the byte a run starts at, the blocks lying
/// 64 bytes apart from the stretch's start: each mask worked out with `Blocks`
/// (ScalarBlocks, Sse2Blocks) at its first use in the block and kept while the runs stay
/// in it. It reads the bytes and writes none.
template <class Blocks>
class BlockCursor {
 public:
  /// Over the stretch [begin, end), of which the reader holds the bytes up to `held`
  /// (>= end); the masks look at no byte from `held` on.
  BlockCursor(char* begin, char* end, const char* held) : base_(begin), end_(end), held_(held) {
    auto heldSize = static_cast<size_t>(held - begin);
    size_t whole = heldSize >= 64 ? heldSize - 63 : 0;
    wholeEnd_ = begin + std::min(whole, static_cast<size_t>(end - begin));
    enterBlock();
  }

  /// The first byte of [q, end) that is in `set`, or end. `kind` (0..7) names the set: a
  /// kind stands for the same set in every call. `q` lies at or after the `q` of the call
  /// before; the bytes from it on are what they were when the cursor reached their block
  /// (the ones before it may have been rewritten since).
  template <class Set>
  __attribute__((always_inline)) inline char* next(Set set, int kind, char* q) {
    auto offset = static_cast<size_t>(q - base_);
    if (offset >= 64) {
      base_ += offset & ~size_t{63};  // the caller has moved on
      offset &= 63;
      enterBlock();
    }
    if ((have_ >> kind & 1) == 0) {
      masks_[kind] = Blocks::stops(set, data_);
      have_ |= 1u << kind;
    }
    uint64_t stops = masks_[kind] >> offset;
    if (stops != 0) return clamp(q + __builtin_ctzll(stops));
    // Whole blocks, until one holds a stop.
    char* block = base_ + 64;
    char* const wholeEnd = wholeEnd_;
    for (; block < wholeEnd; block += 64) {
      stops = Blocks::stops(set, block);
      if (stops != 0) {
        base_ = block;
        data_ = block;
        have_ = 1u << kind;
        masks_[kind] = stops;
        return clamp(block + __builtin_ctzll(stops));
      }
    }
    return nextInLastBlock(set, kind, block);
  }

 private:
  // The block at `block`, which the reader does not hold whole, or none at the stretch's
  // end (the cursor then stays on its last block, whose masks still hold).
  template <class Set>
  char* nextInLastBlock(Set set, int kind, char* block) {
    if (block >= end_) return end_;
    base_ = block;
    enterBlock();
    uint64_t stops = Blocks::stops(set, data_);
    have_ = 1u << kind;
    masks_[kind] = stops;
    return stops != 0 ? clamp(block + __builtin_ctzll(stops)) : end_;
  }

  // The block's bytes are read in place while the reader holds all 64 of them; a last,
  // shorter one is copied out once and padded with zeros, which stop no run.
  __attribute__((always_inline)) inline void enterBlock() {
    have_ = 0;
    data_ = base_;
    if (base_ >= wholeEnd_) copyTail();
  }

  // A stop in the look-ahead past the stretch ends the run at the stretch's end.
  char* clamp(char* at) const { return at < end_ ? at : end_; }

  void copyTail() {
    auto held = std::min(static_cast<size_t>(held_ - base_), size_t{64});
    std::memcpy(tail_, base_, held);
    std::memset(tail_ + held, 0, 64 - held);
    data_ = tail_;
  }

  char* base_;         // the block's first byte
  char* const end_;    // the stretch's end
  const char* held_;   // the end of what the reader holds
  char* wholeEnd_;     // blocks that start before it lie in the stretch and are held whole
  const char* data_;   // where the block's bytes are read: base_, or tail_
  unsigned have_ = 0;  // bit k: masks_[k] is worked out for this block
  uint64_t masks_[8];  // by kind: bit i set where byte i of the block stops the kind's runs
  alignas(64) char tail_[64];
};

}  // namespace ondrel
