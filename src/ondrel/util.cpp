#include "ondrel/util.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "zorvik/error.h"

namespace ondrel {

namespace {
constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();
constexpr size_t kReadBlock = kStreamBufferSize;
}  // namespace

void ReadAdjacentBuffer::clear() {
  inStream_ = nullptr;
  window_.clear();
  cur_ = end_ = 0;
  maxNext_ = maxPrev_ = 0;
  refillMark_ = 0;
  streamEnded_ = ended_ = false;
}

void ReadAdjacentBuffer::load(InputStream* inStream, int32_t maxNext, int32_t maxPrev) {
  if (inStream == nullptr) throw zorvik::Error("inStream is null");
  if (maxNext <= 0) throw zorvik::Error("maxNext is not positive");
  if (maxPrev <= 0) throw zorvik::Error("maxPrev is not positive");
  clear();
  inStream_ = inStream;
  maxNext_ = static_cast<size_t>(maxNext);
  maxPrev_ = static_cast<size_t>(maxPrev);
  refill();
  if (end_ == 0) ended_ = true;
}

void ReadAdjacentBuffer::load(std::string source) {
  clear();
  window_ = std::move(source);
  end_ = window_.size();
  maxNext_ = maxPrev_ = kUnlimited;
  streamEnded_ = true;
  updateRefillMark();
  if (end_ == 0) ended_ = true;
}

void ReadAdjacentBuffer::updateRefillMark() {
  // The next index may reach end_ - maxNext before the look-ahead runs short.
  if (streamEnded_) {
    refillMark_ = kUnlimited;
  } else {
    refillMark_ = end_ > maxNext_ ? end_ - maxNext_ : 0;
  }
}

void ReadAdjacentBuffer::refill() {
  if (streamEnded_) return;
  // Keep the look-behind of the character that is about to become current.
  size_t keepFrom = cur_ >= maxPrev_ ? cur_ + 1 - maxPrev_ : 0;
  if (keepFrom > 0) {
    std::memmove(&window_[0], window_.data() + keepFrom, end_ - keepFrom);
    end_ -= keepFrom;
    cur_ -= keepFrom;
  }
  // Needed: the character that becomes current and maxNext after it; room for a block more,
  // so that refills stay rare. A pipe may deliver less per read, hence the loop.
  size_t needed = cur_ + 2 + maxNext_;
  if (window_.size() < needed + kReadBlock) window_.resize(needed + kReadBlock);
  while (end_ < needed) {
    size_t got = inStream_->read(&window_[end_], window_.size() - end_);
    if (got == 0) {
      streamEnded_ = true;
      break;
    }
    end_ += got;
  }
  updateRefillMark();
}

std::string ReadAdjacentBuffer::next() const {
  if (end_ == 0 || cur_ + 1 >= end_) return std::string();
  size_t count = std::min(maxNext_, end_ - cur_ - 1);
  return window_.substr(cur_ + 1, count);
}

std::string ReadAdjacentBuffer::prev() const {
  size_t count = std::min(maxPrev_, cur_);
  return window_.substr(cur_ - count, count);
}

}  // namespace ondrel
