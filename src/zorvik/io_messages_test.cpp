#include "zorvik/io_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvik {

// A name with a line break and a control byte must come out quoted and escaped in every
// message, so that no message a caller builds can be broken or forged by a file's name.
TEST(IoMessages, EveryNameIsQuotedAndEscaped) {
  const std::string name = "a\nb\x01";
  const std::string shown = "'a\\nb\\x01'";
  for (const IoError& e : {cannotOpenInputFile(name, "R"),     cannotCreateOutputFile(name, "R"),
                           cannotReplaceOutputFile(name, "R"), cannotRead(name, "R"),
                           cannotWriteTo(name, "R"),           cannotClose(name, "R"),
                           cannotOpenFile(name, "R"),          cannotReadFile(name, "R"),
                           cannotOpenDirectory(name, "R"),     cannotReadDirectory(name, "R"),
                           cannotCreateDirectory(name, "R"),   cannotLockOutputDirectory(name, "R"),
                           outputDirectoryInUse(name),         cannotReadManifest(name, "R"),
                           cannotWriteManifest(name, "R"),     notAManifest(name),
                           damagedManifest(name, 2, "R"),      cannotRemoveStaleOutput(name, "R"),
                           sameInputAndOutput(name),           inputIsDirectory(name),
                           outputIsInputDirectory(name)}) {
    EXPECT_NE(e.message().find(shown), std::string::npos) << e.message();
  }

  const std::string in = "c\td";
  const std::string inShown = "'c\\td'";
  for (const IoError& e : {outputIsNoDirectory(name, in), outputInsideInput(name, in),
                           outputHoldsInput(name, in), outputIsInputFolder(name, in)}) {
    size_t out = e.message().find(shown), input = e.message().find(inShown);
    EXPECT_NE(out, std::string::npos) << e.message();
    EXPECT_NE(input, std::string::npos) << e.message();
    EXPECT_LT(out, input) << e.message();  // the output is named first
  }
}

}  // namespace zorvik
