#include "ondrel/write_behind.h"

#include <functional>
#include <system_error>

namespace ondrel {

// note [writing behind]
// Copying a block into a fresh page of a file costs the system about as much as the run
// spends making it, so a run that waits for each write takes the sum of both. Here the run
// hands each block over and goes on with the next while the writer thread writes it.
// - No copy: the block is written from the reader's window it was made in (note [window
//   rotation]); the reader moves to the next of a few windows at each refill, and a window
//   is handed out again only when its block is written. That bounds the memory too.
// - Few wake-ups: the writer sleeps when it has caught up and is woken only once
//   `wakeEvery` blocks wait (or when the caller must wait for it), so a run pays a hand-over
//   per few blocks, not a sleep and a wake-up per block.
// - Small outputs pay nothing: the first blocks go out on the caller's thread, and the
//   thread starts only for an output longer than that.
// - Order: a write that is no whole window block (the end of the output, the bytes before an
//   error) waits until the queue is empty and then goes out on the caller's thread.
// - Failure: the first write that fails stops all writing; the caller throws its exception
//   at its next write or flush, so the run ends with the message a direct write gives.

WriteBehind::WriteBehind(OutputStream& inner, Tuning tuning)
    : inner_(inner), tuning_(tuning) {
  if (tuning_.windows < 2) tuning_.windows = 2;
  windows_.resize(tuning_.windows);
  queue_.resize(tuning_.windows);  // no window holds more than one block waiting
}

WriteBehind::~WriteBehind() {
  if (!started_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    blocksWaiting_.notify_one();
  }
  writer_.join();
}

size_t WriteBehind::windowHolding(const char* src, size_t n) const {
  std::less<const char*> before;  // a total order, also across separate allocations
  for (size_t i = 0; i < windows_.size(); ++i) {
    const char* start = windows_[i].bytes.get();
    if (start != nullptr && !before(src, start) && !before(start + windowSize_, src + n)) return i;
  }
  return kNone;
}

char* WriteBehind::nextWindow(size_t size) {
  if (size != windowSize_) {
    // Only at the first load (every later one asks for the same size): nothing is lent.
    std::unique_lock<std::mutex> lock(mutex_);
    waitUntilWritten(lock);
    for (Window& window : windows_) window.bytes.reset();
    windowSize_ = size;
  }
  Window& window = windows_[nextWindow_];
  nextWindow_ = (nextWindow_ + 1) % windows_.size();
  if (started_) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (window.lent > 0) {
      wakeWriter();
      callerWaiting_ = true;
      blockWritten_.wait(lock);
      callerWaiting_ = false;
    }
  }
  if (!window.bytes) window.bytes.reset(new char[windowSize_]);
  return window.bytes.get();
}

void WriteBehind::write(const char* src, size_t n) {
  if (n == 0) return;
  size_t window = windowHolding(src, n);
  if (!started_) {
    if (window == kNone || syncWritten_ < tuning_.syncBytes || !startWriter()) {
      inner_.write(src, n);
      syncWritten_ += n;
      return;
    }
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (failure_) throwFailure(lock);
  if (window == kNone || windows_[window].lent > 0) {
    waitUntilWritten(lock);
    lock.unlock();
    inner_.write(src, n);  // the writer sleeps with nothing to do: the stream is ours
    return;
  }
  queue_[(head_ + queued_) % queue_.size()] = Block{src, n, window};
  ++queued_;
  ++windows_[window].lent;
  if (queued_ >= tuning_.wakeEvery) wakeWriter();
}

void WriteBehind::drain() {
  if (!started_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  waitUntilWritten(lock);
}

void WriteBehind::flush() {
  drain();
  inner_.flush();
}

void WriteBehind::close() {
  flush();
  inner_.close();
}

bool WriteBehind::startWriter() {
  try {
    writer_ = std::thread(&WriteBehind::runWriter, this);
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the writes stay on the caller's thread
  }
  started_ = true;
  return true;
}

void WriteBehind::wakeWriter() {
  if (writerIdle_ && queued_ > 0) blocksWaiting_.notify_one();
}

// Waits until the writer has written every block queued, then throws its failure if one
// failed. The writer is woken first: it may sleep with fewer than `wakeEvery` blocks.
void WriteBehind::waitUntilWritten(std::unique_lock<std::mutex>& lock) {
  while (queued_ > 0) {
    wakeWriter();
    callerWaiting_ = true;
    blockWritten_.wait(lock);
    callerWaiting_ = false;
  }
  if (failure_) throwFailure(lock);
}

void WriteBehind::throwFailure(std::unique_lock<std::mutex>& lock) {
  std::exception_ptr failure = failure_;
  lock.unlock();
  std::rethrow_exception(failure);
}

void WriteBehind::runWriter() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (queued_ == 0) {
      if (stopping_) return;  // after the blocks that wait, as a direct write has them out
      writerIdle_ = true;
      blocksWaiting_.wait(lock);
      writerIdle_ = false;
      continue;
    }
    Block block = queue_[head_];
    bool skip = failure_ != nullptr;
    lock.unlock();
    std::exception_ptr failure;
    if (!skip) {
      try {
        inner_.write(block.src, block.size);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    head_ = (head_ + 1) % queue_.size();
    --queued_;
    --windows_[block.window].lent;
    if (callerWaiting_) blockWritten_.notify_one();
  }
}

}  // namespace ondrel
