#include <gtest/gtest.h>

#include "ondrel/lib.h"
#include "ondrel/test_grammar.h"
#include "ondrel/test_streams.h"

namespace ondrel {

// Texts whose '#'s all stand inside comments and literals come out unchanged.
TEST(SourceScanner, ConstructsAreFollowedAndCopied) {
  const char* cases[] = {
      "hi//#error\nx",
      "hey/*#error*/whoo",
      "hi\"#error\"!",
      "hey'#error'whoo",
      "\"#error\\\"#error\"\nhi",   // an escaped quote keeps the string open
      "'#error\\'#error'\nhi",
      "~/#error/",
      "x = a ~ / b",                // "~ /" with a blank between is no literal
      "/*/ #end */\n",              // the opening star does not close
      "/**/ //#line comment\n",
      "// #x\r",                     // a line comment may end the input
      "~/a/ // #x\n",
      "\"\\\\\" // #x\n",           // "\\" closes at its second quote
      "'\\\\' // #x\n",
      "~/a\\\\/ // #x\n",
      "~/a\\//x // #x\n",           // an escaped slash inside the literal
      "\"a\\\nb\"",                 // a backslash escapes a newline too
      "/* a \" ' b */ \"/*\" '//' x",
  };
  for (const char* text : cases) {
    EXPECT_EQ(Ondrel::preprocessString(text), text) << text;
  }
}

TEST(SourceScanner, EndOfInputInsideAConstructNamesIt) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"/*hello", "1: character 8 : Unexpected EOF inside 'Block Comment'"},
      {"/*/", "1: character 4 : Unexpected EOF inside 'Block Comment'"},
      {"\"hi", "1: character 4 : Unexpected EOF inside 'Double Quote'"},
      {"'hi", "1: character 4 : Unexpected EOF inside 'Single Quote'"},
      {"~/hi", "1: character 5 : Unexpected EOF inside 'Regular Expression'"},
      {"//a\r\"", "1: character 6 : Unexpected EOF inside 'Double Quote'"},  // CR ends it
      {"\"a\\\"", "1: character 5 : Unexpected EOF inside 'Double Quote'"},
      {"x\n/* */ /* ", "2: character 11 : Unexpected EOF inside 'Block Comment'"},
  };
  for (const Case& c : cases) {
    try {
      Ondrel::preprocessString(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const UnexpectedEOFException& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

// Each byte belongs to one construct only, as haxe reads it: the directive after each
// text is seen (and its unselected branch blanked) only when the text ends in source.
TEST(SourceScanner, EachByteBelongsToOneConstruct) {
  useTestGrammar();
  const char* texts[] = {
      "8 /**//2",        // the closing slash opens no line comment
      "x = a /* c */* 2;",  // nor a block comment
      "~/a//2",          // nor after a regular expression
      "~/a/*2",
      "/*/ */",          // the opening star does not close
      "/***/",
      "// c\r",          // a carriage return ends a line comment
      "\"a\"//c\n",
      "/**/ ~/x/",
  };
  for (const char* text : texts) {
    std::string suffix = " #if A x #end";
    EXPECT_EQ(Ondrel::preprocessString(text + suffix), text + std::string(suffix.size(), ' '))
        << text;
  }
}

TEST(SourceScanner, LongLiteralsAndCommentsWithEscapesAtEveryOffset) {
  std::string literals = "\"";
  for (int i = 0; i < 20000; ++i) literals += i % 7 ? "ab\\\"c" : "\\\\";
  literals += "\" // ";
  for (int i = 0; i < 20000; ++i) literals += "text / * ";
  literals += "\n/* ";
  for (int i = 0; i < 20000; ++i) literals += "* / x ";
  literals += "*/ ~/";
  for (int i = 0; i < 20000; ++i) literals += "x\\/y";
  literals += "/ '";
  for (int i = 0; i < 20000; ++i) literals += "\\'\\\\";
  literals += "' ";
  for (size_t chunk : {size_t{1} << 20, size_t{997}}) {
    TextInputStream in(literals + "# end", chunk);
    TextOutputStream out;
    Ondrel processor;
    connectStreams(processor, in, out);
    try {
      processor.preprocess(true);
      ADD_FAILURE() << "the '#' must be seen in source text";
    } catch (const InvalidDirectiveException& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, 2), "2:");
    }
    processor.flushOutput();
    EXPECT_TRUE(out.text == literals + "     ") << "output differs";  // "# end" as blanks
  }
}

}  // namespace ondrel
