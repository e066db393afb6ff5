#pragma once
// A bounds-checked little-endian cursor over bytes held in memory: the table file is read
// into memory whole and decoded from there, so no read can run past its end.

#include <cstddef>
#include <cstdint>
#include <string>

namespace pellory {

class ByteReader {
 public:
  /// Reads the `size` bytes at `data`, which must outlive the reader.
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  /// Bytes consumed so far.
  size_t position() const { return pos_; }
  /// Bytes not yet consumed.
  size_t remaining() const { return size_ - pos_; }
  /// True once every byte has been consumed.
  bool atEnd() const { return pos_ == size_; }

  /// The next byte; throws zorvik::IoError at the end of the data.
  uint8_t readByte() {
    if (pos_ == size_) throwEndOfData(1);
    return data_[pos_++];
  }

  /// The next two bytes as a signed little-endian number (0xFFFF is -1); throws
  /// zorvik::IoError when fewer than two bytes are left.
  int16_t readInt16() {
    if (remaining() < 2) throwEndOfData(2);
    int32_t value = data_[pos_] | (data_[pos_ + 1] << 8);
    pos_ += 2;
    // Two's complement by hand: the narrowing cast alone is implementation-defined in C++17.
    if (value >= 0x8000) value -= 0x10000;
    return static_cast<int16_t>(value);
  }

  /// 16-bit little-endian code units up to a zero unit, which is consumed and not kept.
  /// The units are returned as they are, unvalidated. Throws zorvik::IoError when the data
  /// ends before the zero unit.
  std::u16string readZeroTerminatedUtf16();
  /// As above, into `into` (whose storage is reused).
  void readZeroTerminatedUtf16(std::u16string& into);
  /// Passes over a string as the readers above would read it, failing as they do.
  void skipZeroTerminatedUtf16() { pos_ = stringEnd() + 2; }

 private:
  // The position of the zero unit that ends the string starting at pos_.
  size_t stringEnd() const;
  [[noreturn]] void throwEndOfData(size_t needed) const;
  [[noreturn]] void throwUnterminatedString(size_t start) const;

  const uint8_t* data_;  // first byte of the data
  size_t size_;          // number of bytes at data_
  size_t pos_ = 0;       // index of the next byte to read
};

}  // namespace pellory
