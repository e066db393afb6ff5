#pragma once
// ReadAdjacentBuffer: the preprocessor's reader. It hands out one character at a time and
// lets the scanner look at the characters just behind and just ahead of the current one.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "ondrel/platform/stream.h"

namespace ondrel {

/// Memory for the reader's window, handed out in turn (note [window rotation]).
class WindowSource {
 public:
  virtual ~WindowSource() = default;
  /// A window of `size` bytes for the reader's next refill, never the one handed out last,
  /// which stays readable until the reader has copied what it keeps from it. The same `size`
  /// is asked for every time. Throws what waiting for it may throw.
  virtual char* nextWindow(size_t size) = 0;

  /// What was read ahead into the window handed out last (note [reading ahead]).
  struct WindowRead {
    size_t size = 0;             // bytes of the stream, at the offset given to readAhead()
    bool ended = false;          // the stream ended after them
    std::exception_ptr failure;  // the read after them threw this
  };
  /// Offers to read `stream` from now on, `block` bytes (fewer only at its end) at `offset`
  /// of each window handed out from the next call of nextWindow() on. True: accepted; the
  /// caller then reads the stream only through takeWindowRead(). False: nothing changes.
  virtual bool readAhead(InputStream* stream, size_t offset, size_t block) {
    (void)stream, (void)offset, (void)block;
    return false;
  }
  /// Once readAhead() was accepted: the read of the window handed out last, done by now.
  virtual WindowRead takeWindowRead() { return WindowRead(); }
  /// Ends reading ahead, once a read under way is done; the stream is the caller's again.
  virtual void stopReadAhead() {}
};

/// Two forms: over a stream, with at most `maxNext` characters of look-ahead and `maxPrev`
/// of look-behind visible; over a text in memory, with all of it visible.
///
/// note [reader window]
/// Both forms keep their bytes in one window string. The stream form refills the window a
/// block at a time, keeping the `maxPrev` characters before the current one, so that at
/// least `maxNext` characters after the current one are always present while the stream
/// lasts; `next()` and `prev()` show only as many as the limits allow. The per-character
/// path is then an index increment and one compare, with no copying per character.
/// The run loop takes the window a stretch at a time (aheadData(), up to the next refill),
/// rewrites each byte into its output byte in place and writes the stretch out from there:
/// input and output share the one buffer, and prev() then shows output bytes.
///
/// note [window rotation]
/// With a WindowSource (rotateWindows()), each refill of the stream form moves to a fresh
/// window instead of moving the kept bytes to the front of the same one: the look-behind and
/// the look-ahead not yet passed (a few bytes) are copied over and the next block is read
/// after them. The stretch written out from the window before stays where it is, so another
/// thread can write it to the file while the run makes the next one; the source hands a
/// window out again only once that write is done.
class ReadAdjacentBuffer final {
 public:
  ReadAdjacentBuffer() = default;
  ReadAdjacentBuffer(InputStream* inStream, int32_t maxNext, int32_t maxPrev) {
    load(inStream, maxNext, maxPrev);
  }
  explicit ReadAdjacentBuffer(std::string source) { load(std::move(source)); }
  virtual ~ReadAdjacentBuffer() = default;

  /// Starts over on `inStream`; throws zorvik::Error "inStream is null", "maxNext is not
  /// positive" or "maxPrev is not positive", and zorvik::IoError when the first read fails.
  virtual void load(InputStream* inStream, int32_t maxNext, int32_t maxPrev);
  /// Starts over on `source`; an empty source is at its end at once.
  virtual void load(std::string source);
  /// Takes the windows of the stream form from `source` from the next load() on (note
  /// [window rotation]); null: the buffer's own window, as before. `source` must outlive the
  /// loads that use it.
  void rotateWindows(WindowSource* source) { windowSource_ = source; }

  /// The current character; after the end, the last one ('\0' for an empty input).
  virtual char current() const { return cur_ < end_ ? data_[cur_] : '\0'; }
  virtual bool atEnd() const { return ended_; }
  /// Moves to the next character; returns atEnd(). Throws zorvik::IoError on a read error.
  virtual bool advance() {
    if (ended_) return true;
    if (cur_ + 1 >= refillMark_) refill();
    if (cur_ + 1 < end_) {
      ++cur_;
    } else {
      ended_ = true;
    }
    return ended_;
  }
  /// The look-ahead after the current character (copy; for tests and diagnostics).
  virtual std::string next() const;
  /// The look-behind before the current character, oldest first (copy).
  virtual std::string prev() const;

  /// The number of characters, the current one first, that consume() can pass in one go:
  /// advancing through them one by one would need no read. 0 at the end.
  size_t aheadSize() const {
    if (ended_) return 0;
    size_t limit = refillMark_ < end_ ? refillMark_ : end_;
    return limit > cur_ ? limit - cur_ : 1;
  }
  /// Those characters, writable: the run loop turns them into its output in place (note
  /// [reader window]). Valid until the next advance() or consume().
  char* aheadData() { return data_ + cur_; }
  /// One past the last byte held. The look-ahead of every character of aheadData() lies
  /// before it, as far as next() would show it.
  const char* heldEnd() const { return data_ + end_; }
  /// Moves the window out, for a caller that turned a whole text form into its output in
  /// place; the buffer is left at its end and empty.
  std::string takeWindow() {
    std::string text = std::move(window_);
    clear();
    ended_ = true;
    return text;
  }
  /// Moves `n` characters on, as `n` calls of advance() would; 0 < `n` <= aheadSize().
  void consume(size_t n) {
    cur_ += n - 1;
    advance();
  }

 private:
  void clear();
  void refill();  // see note [reader window]
  void updateRefillMark();
  void moveToNextWindow(size_t keepFrom);  // see note [window rotation]
  void takeReadAhead(size_t keepFrom);     // see note [reading ahead]
  void offerReadAhead(size_t keepFrom, size_t read);

  InputStream* inStream_ = nullptr;
  WindowSource* windowSource_ = nullptr;  // the stream form's windows, if not window_
  std::string window_;                    // the buffer's own window (the text form's text)
  char* data_ = nullptr;       // the bytes held: some look-behind, the current one, look-ahead
  size_t capacity_ = 0;        // bytes at data_
  size_t cur_ = 0;             // index of the current character in data_
  size_t end_ = 0;             // number of valid bytes at data_
  size_t maxNext_ = 0;         // look-ahead shown by next()
  size_t maxPrev_ = 0;         // look-behind kept and shown by prev()
  size_t refillMark_ = 0;      // refill once the next index reaches this
  bool streamEnded_ = false;   // the stream has reported its end (always, in the text form)
  bool readingAhead_ = false;  // windowSource_ reads the stream (note [reading ahead])
  bool ended_ = false;         // no current character remains
};

}  // namespace ondrel
