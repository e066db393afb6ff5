/*
 * Finds and decodes zero-terminated UTF-16 strings and raises the end-of-data errors. The scan
 * leaves pos_ alone, and the cursor moves only once the terminator is found, so a failed read
 * consumes nothing.
 */
#include "pellory/bytereader.h"

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace pellory {

size_t ByteReader::stringEnd() const {
  size_t end = pos_;
  while (true) {
    // `end` never passes size_, as it advances by two only after this check, so the subtraction
    // cannot wrap.
    if (size_ - end < 2) throwUnterminatedString(pos_);
    if (data_[end] == 0 && data_[end + 1] == 0) return end;
    end += 2;
  }
}

std::u16string ByteReader::readZeroTerminatedUtf16() {
  std::u16string text;
  readZeroTerminatedUtf16(text);
  return text;
}

void ByteReader::readZeroTerminatedUtf16(std::u16string& into) {
  // Find the terminator first, so the string is sized once.
  size_t end = stringEnd();
  into.resize((end - pos_) / 2);
  for (size_t i = 0; i < into.size(); ++i) {
    size_t at = pos_ + 2 * i;
    // Low byte first: AC 20 becomes 0x20AC.
    into[i] = static_cast<char16_t>(data_[at] | (data_[at + 1] << 8));
  }
  pos_ = end + 2;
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
