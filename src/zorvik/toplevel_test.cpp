/*
 * Checks describeError on wrapped errors, a foreign exception type, a zero byte in a message and a
 * very long chain. Each test builds its exception_ptr directly, with nothing thrown in the test
 * itself.
 */
#include "zorvik/toplevel.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "zorvik/error.h"

namespace zorvik {

TEST(TopLevel, WritesKindMessageAndEachCause) {
  auto inner = std::make_exception_ptr(IoError("Cannot open file 'x.cgt'"));
  auto outer = std::make_exception_ptr(Error("Problem loading GOLD .cgt file", inner));
  EXPECT_EQ(describeError(outer),
            "Error: Problem loading GOLD .cgt file\n\nIOError: Cannot open file 'x.cgt'\n");
  EXPECT_EQ(describeError(outer, "\r\n"),
            "Error: Problem loading GOLD .cgt file\r\n\r\nIOError: Cannot open file 'x.cgt'\r\n");
  // An exception from outside the project's own error types gets the general label "Exception".
  EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error("plain"))),
            "Exception: plain\n");
}

TEST(TopLevel, AZeroByteDoesNotCutTheMessage) {
  EXPECT_EQ(describeError(std::make_exception_ptr(Error(std::string("a\0b", 3)))),
            std::string("Error: a\0b\n", 11));
}

TEST(TopLevel, EveryCauseOfALongChainIsWritten) {
  std::exception_ptr chain = std::make_exception_ptr(Error("root"));
  for (int i = 0; i < 1000; ++i) chain = std::make_exception_ptr(Error("wrap", chain));
  // 1000 wrappers of 13 bytes each, counting two line feeds, plus 12 for the root with one.
  EXPECT_EQ(describeError(chain).size(), 1000 * 13 + 12);
}

}  // namespace zorvik
