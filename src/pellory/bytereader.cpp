#include "pellory/bytereader.h"

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory {

int16_t ByteReader::readInt16() {
  if (remaining() < 2) throwEndOfData(2);
  int32_t value = data_[pos_] | (data_[pos_ + 1] << 8);
  pos_ += 2;
  // Two's complement by hand: the narrowing cast alone is implementation-defined in C++17.
  if (value >= 0x8000) value -= 0x10000;
  return static_cast<int16_t>(value);
}

std::u16string ByteReader::readZeroTerminatedUtf16() {
  // Find the terminator first, so the string is allocated once at its final size.
  size_t start = pos_;
  size_t end = start;
  while (true) {
    if (size_ - end < 2) throwUnterminatedString(start);
    if (data_[end] == 0 && data_[end + 1] == 0) break;
    end += 2;
  }
  std::u16string text((end - start) / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    size_t at = start + 2 * i;
    text[i] = static_cast<char16_t>(data_[at] | (data_[at + 1] << 8));
  }
  pos_ = end + 2;
  return text;
}

void ByteReader::throwEndOfData(size_t needed) const {
  throw zorvik::IoError(zorvik::format("Unexpected end of file at byte {}: {} of {} bytes left",
                                       pos_, remaining(), needed));
}

void ByteReader::throwUnterminatedString(size_t start) const {
  throw zorvik::IoError(zorvik::format(
      "Unexpected end of file at byte {}: no zero unit ends the string that starts at byte {}",
      size_, start));
}

}  // namespace pellory
