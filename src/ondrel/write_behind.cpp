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

WriteBehind::WriteBehind(OutputStream& inner, Tuning tuning) : inner_(inner), tuning_(tuning) {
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
  if (!started_) {
    ++handedOut_;
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    while (window.lent > 0) {
      wakeWriter();
      callerWaiting_ = true;
      blockWritten_.wait(lock);
      callerWaiting_ = false;
    }
    size_t number = handedOut_++;
    if (readStream_ != nullptr) {
      // Read ahead by now, being read, or to be read here.
      while (!window.read) {
        if (readBusy_ || readNext_ != number || readEnded_) {
          if (readEnded_ && !readBusy_ && readNext_ <= number) {
            window.readResult = WindowRead();  // past the end, which was taken before
            window.readResult.ended = true;
            break;
          }
          callerWaiting_ = true;
          blockWritten_.wait(lock);
          callerWaiting_ = false;
        } else {
          readWindow(lock, false);
        }
      }
      window.read = false;
      lastRead_ = std::move(window.readResult);
      // The writer sleeps only with nothing to write or read: wake it before the reads
      // ahead run out.
      if (writerIdle_ && readNext_ < handedOut_ + 2 && mayReadAhead()) {
        blocksWaiting_.notify_one();
      }
    }
  }
  if (!window.bytes) window.bytes.reset(new char[windowSize_]);
  return window.bytes.get();
}

// note [reading ahead here]
// Once the writer thread runs, it also reads the input ahead into the windows the reader
// takes next (note [reading ahead]) whenever it has no block to write, so that the run's
// thread makes no read calls either. Writes come first: where the writer is the slower side
// (a run that makes its blocks faster than the system writes them), reading too would only
// slow it down, and the caller then reads its windows itself. The windows are read in
// order, one read at a time: by the writer, or by the caller when it finds its next window
// not yet read and no read under way. A window is
// read only once its block is written, and never while the reader may still copy from it:
// its last use must lie at least two windows behind the one handed out last. The run writes
// each block before it moves on, so this overwrites nothing still to be written.
bool WriteBehind::readAhead(InputStream* stream, size_t offset, size_t block) {
  if (!started_ || !tuning_.readAhead || stream == nullptr || offset + block > windowSize_ ||
      windows_.size() < 4) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (Window& window : windows_) {
    if (!window.bytes) window.bytes.reset(new char[windowSize_]);
    window.read = false;
  }
  readStream_ = stream;
  readOffset_ = offset;
  readBlock_ = block;
  readNext_ = handedOut_;
  readEnded_ = false;
  if (writerIdle_) blocksWaiting_.notify_one();
  return true;
}

WindowSource::WindowRead WriteBehind::takeWindowRead() { return std::move(lastRead_); }

void WriteBehind::stopReadAhead() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (readBusy_) {
    callerWaiting_ = true;
    blockWritten_.wait(lock);
    callerWaiting_ = false;
  }
  readStream_ = nullptr;
  for (Window& window : windows_) window.read = false;
}

size_t WriteBehind::windowsReadBehind() {
  std::lock_guard<std::mutex> lock(mutex_);
  return readBehind_;
}

bool WriteBehind::mayReadAhead() const {
  return readStream_ != nullptr && !readBusy_ && !readEnded_ && !stopping_ &&
         readNext_ + 2 < handedOut_ + windows_.size() &&
         windows_[readNext_ % windows_.size()].lent == 0;
}

// Reads window readNext_ with the lock released. A short read is taken as the stream gives
// it; the first end or failure ends all reading.
void WriteBehind::readWindow(std::unique_lock<std::mutex>& lock, bool onWriter) {
  Window& window = windows_[readNext_ % windows_.size()];
  ++readNext_;
  readBusy_ = true;
  InputStream* stream = readStream_;
  char* dst = window.bytes.get() + readOffset_;
  size_t block = readBlock_;
  lock.unlock();
  WindowRead read;
  try {
    while (read.size < block) {
      size_t got = stream->read(dst + read.size, block - read.size);
      if (got == 0) {
        read.ended = true;
        break;
      }
      read.size += got;
    }
  } catch (...) {
    read.failure = std::current_exception();
  }
  lock.lock();
  readBusy_ = false;
  if (read.ended || read.failure) readEnded_ = true;
  window.readResult = std::move(read);
  window.read = true;
  if (onWriter) ++readBehind_;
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
      if (mayReadAhead()) {
        readWindow(lock, true);
        if (callerWaiting_) blockWritten_.notify_one();
        continue;
      }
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
