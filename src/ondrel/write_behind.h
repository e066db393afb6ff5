#pragma once
// An output written on a thread of its own, so that the run makes its next block while the
// system copies the last one into the file. The blocks are written from the reader's
// windows where the run made them: the output hands those windows out (it is the reader's
// WindowSource) and takes one back only once the block made in it is written, so nothing is
// copied on the way. See note [writing behind].

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ondrel/platform/stream.h"
#include "ondrel/util.h"

namespace ondrel {

class WriteBehind final : public OutputStream, public WindowSource {
 public:
  struct Tuning {
    size_t windows = 8;                          // windows in rotation, at least 2
    size_t wakeEvery = 4;                        // blocks waiting before the writer is woken
    uint64_t syncBytes = 2 * kStreamBufferSize;  // written on the caller's thread first
    // The writer also reads the input ahead (note [reading ahead here]); only for an input
    // that is a regular file, and with windows enough for reads ahead of the run.
    bool readAhead = false;
  };

  /// Writes to `inner`, which must outlive this and is used by one thread at a time. The
  /// first `syncBytes` go out on the calling thread, as every write that is not inside a
  /// window of this object does (after what waits before it); only then does the writer
  /// thread start (if the system gives one, else everything stays on the caller's thread).
  explicit WriteBehind(OutputStream& inner) : WriteBehind(inner, Tuning()) {}
  WriteBehind(OutputStream& inner, Tuning tuning);
  /// Stops the writer once it has written what waits (unless a write failed): output that
  /// ends with an error holds the same blocks as when written directly.
  ~WriteBehind() override;
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  /// The next window in rotation, once no block made in it waits to be written.
  char* nextWindow(size_t size) override;
  /// Accepted once the writer thread runs, when the tuning allows it: from then on the writer
  /// also reads the windows ahead (note [reading ahead here]).
  bool readAhead(InputStream* stream, size_t offset, size_t block) override;
  WindowRead takeWindowRead() override;
  void stopReadAhead() override;
  /// Takes the `n` bytes: a block in one of the windows is queued as it stands and must stay
  /// unchanged until the window is handed out again; other bytes are written at once. Throws
  /// zorvik::IoError (what `inner` threw) when an earlier write failed.
  void write(const char* src, size_t n) override;
  /// Waits until everything taken is written; throws what a write threw.
  void drain();
  /// drain(), then flushes `inner`.
  void flush() override;
  /// flush(), then closes `inner`.
  void close() override;
  const std::string& name() const override { return inner_.name(); }

  /// True once writes go through the writer thread.
  bool writingBehind() const { return started_; }
  /// Windows read ahead on the writer thread so far.
  size_t windowsReadBehind();

 private:
  struct Window {
    std::unique_ptr<char[]> bytes;  // windowSize_ bytes, allocated at first use
    unsigned lent = 0;              // blocks in it that wait to be written
    bool read = false;              // it holds the read of a window not yet handed out
    WindowRead readResult;
  };
  struct Block {
    const char* src;
    size_t size;
    size_t window;  // index of the window holding it
  };

  size_t windowHolding(const char* src, size_t n) const;  // kNone when no window holds it
  bool startWriter();
  void runWriter();
  void wakeWriter();  // with mutex_ held
  void waitUntilWritten(std::unique_lock<std::mutex>& lock);
  void throwFailure(std::unique_lock<std::mutex>& lock);               // when a write failed
  bool mayReadAhead() const;                                           // with mutex_ held
  void readWindow(std::unique_lock<std::mutex>& lock, bool onWriter);  // when it may

  static constexpr size_t kNone = ~size_t{0};

  OutputStream& inner_;
  Tuning tuning_;
  std::vector<Window> windows_;
  size_t windowSize_ = 0;     // the size every window is made with
  size_t nextWindow_ = 0;     // the window handed out next
  uint64_t syncWritten_ = 0;  // bytes written on the caller's thread before the writer started
  bool started_ = false;      // the writer thread runs (changed by the caller's thread only)

  std::mutex mutex_;                       // guards everything below
  std::condition_variable blocksWaiting_;  // the writer waits here for blocks
  std::condition_variable blockWritten_;   // the caller waits here for a window or the end
  std::vector<Block> queue_;               // a ring of blocks to write, the first at head_
  size_t head_ = 0;
  size_t queued_ = 0;           // blocks in queue_, the one being written included
  bool writerIdle_ = false;     // the writer sleeps on blocksWaiting_
  bool callerWaiting_ = false;  // the caller sleeps on blockWritten_
  bool stopping_ = false;       // the writer ends once the queue is empty
  std::exception_ptr failure_;  // what a write threw; nothing is written after it
  size_t handedOut_ = 0;        // windows handed out so far (before the writer starts, unguarded)
  // Reading ahead: the window numbered `readNext_` (counted as handedOut_ counts) is read
  // next, at `readOffset_`, by whichever thread finds it waiting first.
  InputStream* readStream_ = nullptr;  // null: not reading ahead
  size_t readOffset_ = 0;
  size_t readBlock_ = 0;
  size_t readNext_ = 0;
  bool readBusy_ = false;   // a thread is reading window readNext_ - 1
  bool readEnded_ = false;  // the stream ended or failed: nothing more to read
  size_t readBehind_ = 0;   // windows read on the writer thread
  WindowRead lastRead_;     // the read of the window handed out last
  std::thread writer_;
};

}  // namespace ondrel
