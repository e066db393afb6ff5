/*
 * Runs the byte cursor over small literal arrays and checks both the decoded values and where the
 * cursor stops. The failing reads are table-driven, each on a fresh reader moved forward byte by
 * byte to the offset under test.
 */
#include "pellory/bytereader.h"

#include <gtest/gtest.h>

#include <vector>

#include "zorvik/error.h"

namespace pellory {

TEST(ByteReader, ReadsLittleEndianSignedIntegers) {
  // The last two pairs are the int16 limits: 00 80 is 0x8000, less 0x10000 gives -32768, while FF
  // 7F stays 32767.
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F};
  ByteReader in(bytes.data(), bytes.size());
  EXPECT_EQ(in.readInt16(), 0x0201);
  EXPECT_EQ(in.readInt16(), -1);
  EXPECT_EQ(in.readInt16(), -32768);
  EXPECT_EQ(in.readInt16(), 32767);
  EXPECT_TRUE(in.atEnd());
}

TEST(ByteReader, ReadsZeroTerminatedUtf16AndMovesPastTheZero) {
  // Two units and their terminator fill bytes 0 to 5, an empty string is bytes 6 and 7, and the
  // final 7 shows that just one zero unit was consumed each time.
  const std::vector<uint8_t> bytes = {'O', 0, 0xAC, 0x20, 0, 0, 0, 0, 7};
  ByteReader in(bytes.data(), bytes.size());
  EXPECT_EQ(in.readZeroTerminatedUtf16(), u"O\u20AC");
  EXPECT_EQ(in.position(), 6u);
  EXPECT_EQ(in.readZeroTerminatedUtf16(), u"");
  EXPECT_EQ(in.readByte(), 7);
  EXPECT_TRUE(in.atEnd());
}

TEST(ByteReader, ReadingPastTheEndThrowsWithThePosition) {
  // A zero byte at an odd offset is not a terminator: units are two bytes from the start.
  const std::vector<uint8_t> bytes = {'a', 0, 'b', 0, 0};
  struct Case {
    size_t skip;
    int what;  // 0 byte, 1 int16, 2 string
    const char* message;
  };
  // In the first string case the zeros at bytes 3 and 4 belong to different units, so the scan
  // reaches byte 4 with one byte left and fails.
  const Case cases[] = {
      {5, 0, "Unexpected end of file at byte 5: 0 of 1 bytes left"},
      {4, 1, "Unexpected end of file at byte 4: 1 of 2 bytes left"},
      {0, 2,
       "Unexpected end of file at byte 5: no zero unit ends the string that starts at byte 0"},
      {5, 2,
       "Unexpected end of file at byte 5: no zero unit ends the string that starts at byte 5"},
  };
  for (const Case& c : cases) {
    ByteReader in(bytes.data(), bytes.size());
    for (size_t i = 0; i < c.skip; ++i) in.readByte();
    try {
      if (c.what == 0) in.readByte();
      if (c.what == 1) in.readInt16();
      if (c.what == 2) in.readZeroTerminatedUtf16();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const zorvik::IoError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(in.position(), c.skip);  // a failed read consumes nothing
    }
  }
}

TEST(ByteReader, EmptyDataIsAtEnd) {
  // A null pointer will do here because the size is checked before the data is touched.
  ByteReader in(nullptr, 0);
  EXPECT_TRUE(in.atEnd());
  EXPECT_THROW(in.readByte(), zorvik::IoError);
}

}  // namespace pellory
