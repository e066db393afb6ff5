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
  if (readingAhead_) {
    windowSource_->stopReadAhead();
    readingAhead_ = false;
  }
  inStream_ = nullptr;
  window_.clear();
  data_ = nullptr;
  capacity_ = 0;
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
  data_ = &window_[0];
  capacity_ = end_ = window_.size();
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
  // The character that becomes current: the first one on load(), else the next one.
  size_t current = end_ == 0 ? 0 : cur_ + 1;
  // Keep its look-behind.
  size_t keepFrom = current > maxPrev_ ? current - maxPrev_ : 0;
  if (readingAhead_) {
    takeReadAhead(keepFrom);
    return;
  }
  if (windowSource_ != nullptr) {
    moveToNextWindow(keepFrom);
  } else if (keepFrom > 0) {
    std::memmove(data_, data_ + keepFrom, end_ - keepFrom);
  }
  end_ -= keepFrom;
  cur_ -= keepFrom;
  current -= keepFrom;
  // See note [whole blocks]. A pipe may deliver less per read, hence the loop.
  size_t wanted = current + kReadBlock + maxNext_;
  if (capacity_ < wanted) {
    window_.resize(wanted);
    data_ = &window_[0];
    capacity_ = wanted;
  }
  while (end_ < wanted) {
    size_t got = inStream_->read(data_ + end_, wanted - end_);
    if (got == 0) {
      streamEnded_ = true;
      break;
    }
    end_ += got;
  }
  updateRefillMark();
  if (windowSource_ != nullptr && !streamEnded_ && maxPrev_ < kReadBlock) {
    readingAhead_ = windowSource_->readAhead(inStream_, maxPrev_ + maxNext_, kReadBlock);
  }
}

// Every window from the source has room for the most a refill keeps and reads: the
// look-behind, a block and the look-ahead.
void ReadAdjacentBuffer::moveToNextWindow(size_t keepFrom) {
  size_t size = maxPrev_ + kReadBlock + maxNext_;
  char* next = windowSource_->nextWindow(size);
  if (end_ > keepFrom) std::memcpy(next, data_ + keepFrom, end_ - keepFrom);
  data_ = next;
  capacity_ = size;
}

// note [reading ahead]
// A source that reads ahead (WindowSource::readAhead()) fills each window with the next
// block of the stream before the reader moves into it, on a thread of its own, so the run
// does not wait for the system's copy either. The block sits after room for what a refill
// keeps: the look-behind and the look-ahead not yet passed. The reader offers it only after
// a refill that filled a whole block, and from then on every refill keeps exactly that much:
// it happens when the next index reaches the refill mark, `maxNext` before the end, and the
// current character lies a block past the look-behind. So each refill copies the few bytes
// it keeps in front of the block and moves on, and reads nothing itself. What the reader
// sees is what the refills would have read one after another: the same blocks, the same end,
// and a read error thrown at the refill that would have made the failing read, with the
// bytes read before it held.
void ReadAdjacentBuffer::takeReadAhead(size_t keepFrom) {
  size_t size = maxPrev_ + kReadBlock + maxNext_;
  size_t kept = end_ - keepFrom;  // at most maxPrev_ + maxNext_, as above
  char* next = windowSource_->nextWindow(size);
  WindowSource::WindowRead read = windowSource_->takeWindowRead();
  size_t room = maxPrev_ + maxNext_ - kept;
  std::memcpy(next + room, data_ + keepFrom, kept);
  data_ = next + room;
  capacity_ = size - room;
  cur_ -= keepFrom;
  end_ = kept + read.size;
  if (read.ended) streamEnded_ = true;
  if (read.failure) {
    windowSource_->stopReadAhead();
    readingAhead_ = false;
    std::rethrow_exception(read.failure);
  }
  updateRefillMark();
}

// note [whole blocks]
// Each refill reads until the window holds a whole block (64 KB) from the new current
// character on, plus the look-ahead, or the stream ends. The run loop takes the window a
// block at a time (aheadSize()) and writes each block out as it stands, so every write but
// the last is exactly 64 KB at an offset that is a multiple of 64 KB: the system then fills
// whole pages of a file and never has to merge a write into a page that an earlier one
// began. Reads keep that size too (after the first, which also takes the look-ahead), and
// only the read at the end of the stream comes up short.

std::string ReadAdjacentBuffer::next() const {
  if (end_ == 0 || cur_ + 1 >= end_) return std::string();
  size_t count = std::min(maxNext_, end_ - cur_ - 1);
  return std::string(data_ + cur_ + 1, count);
}

std::string ReadAdjacentBuffer::prev() const {
  size_t count = std::min(maxPrev_, cur_);
  return std::string(data_ + cur_ - count, count);
}

}  // namespace ondrel
