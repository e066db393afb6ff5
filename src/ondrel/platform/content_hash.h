#pragma once
// A fast 64-bit hash of a file's content, for recognising a file ondrel wrote: the output
// folder's manifest records it, and a stale output is removed only while its bytes still hash
// to it. Not for adversaries: anyone who can forge a file there can as well delete it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ondrel/platform/stream.h"

namespace ondrel {

/// Hashes a byte sequence handed over in pieces of any size; the pieces do not change the result.
class ContentHash {
 public:
  void add(const char* p, size_t n) {
    size_ += n;
    if (pendingSize_ > 0) {
      while (n > 0 && pendingSize_ < 8) {
        pending_[pendingSize_++] = *p++;
        --n;
      }
      if (pendingSize_ < 8) return;
      mixWord(pending_);
      pendingSize_ = 0;
    }
    for (; n >= 8; p += 8, n -= 8) mixWord(p);
    std::memcpy(pending_, p, n);
    pendingSize_ = n;
  }
  /// The hash of everything added so far.
  uint64_t value() const {
    uint64_t h = state_;
    for (size_t i = 0; i < pendingSize_; ++i)
      h = (h ^ static_cast<unsigned char>(pending_[i])) * kPrime;
    h ^= size_;
    // The final avalanche lets every input bit reach every output bit.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
  }
  uint64_t size() const { return size_; }

 private:
  static constexpr uint64_t kPrime = 0x100000001b3ULL;
  void mixWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    word *= 0x87c37b91114253d5ULL;
    word = (word << 31) | (word >> 33);
    state_ ^= word;
    state_ = ((state_ << 27) | (state_ >> 37)) * 5 + 0x52dce729;
  }

  uint64_t state_ = 0x9e3779b97f4a7c15ULL;
  uint64_t size_ = 0;
  char pending_[8] = {};
  size_t pendingSize_ = 0;
};

/// Passes every byte on to `inner` and hashes it on the way.
class HashingOutputStream final : public OutputStream {
 public:
  explicit HashingOutputStream(OutputStream& inner) : inner_(inner) {}
  void write(const char* src, size_t n) override {
    inner_.write(src, n);
    hash_.add(src, n);
  }
  void flush() override { inner_.flush(); }
  void close() override { inner_.close(); }
  const std::string& name() const override { return inner_.name(); }
  const ContentHash& hash() const { return hash_; }

 private:
  OutputStream& inner_;
  ContentHash hash_;
};

}  // namespace ondrel
