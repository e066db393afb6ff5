#include <gtest/gtest.h>

#include "ondrel/condition/test_grammar.h"
#include "ondrel/lib.h"
#include "ondrel/test_processor.h"

namespace ondrel {

// Texts whose '#'s all stand inside comments and literals come out unchanged.
TEST(SourceScanner, ConstructsAreFollowedAndCopied) {
  const char* cases[] = {
      "hi//#error\nx",
      "hey/*#error*/whoo",
      "hi\"#error\"!",
      "hey'#error'whoo",
      "\"#error\\\"#error\"\nhi",  // an escaped quote keeps the string open
      "'#error\\'#error'\nhi",
      "~/#error/",
      "x = a ~ / b",    // "~ /" with a blank between is no literal
      "/*/ #end */\n",  // the opening star does not close
      "/**/ //#line comment\n",
      "// #x\r",  // a line comment may end the input
      "~/a/ // #x\n",
      "\"\\\\\" // #x\n",  // "\\" closes at its second quote
      "'\\\\' // #x\n",
      "~/a\\\\/ // #x\n",
      "~/a\\//x // #x\n",  // an escaped slash inside the literal
      "\"a\\\nb\"",        // a backslash escapes a newline too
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
      {"//a\r\"", "2: character 2 : Unexpected EOF inside 'Double Quote'"},  // CR ends it
      {"\"a\\\"", "1: character 5 : Unexpected EOF inside 'Double Quote'"},
      {"x\n/* */ /* ", "2: character 10 : Unexpected EOF inside 'Block Comment'"},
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
      "8 /**//2",           // the closing slash opens no line comment
      "x = a /* c */* 2;",  // nor a block comment
      "~/a//2",             // nor after a regular expression
      "~/a/*2",
      "/*/ */",  // the opening star does not close
      "/***/",
      "// c\r",  // a carriage return ends a line comment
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

// Only tab, line feed, carriage return and space are whitespace, as for haxe: the other
// control bytes (a form feed in an unselected comment) are blanked like any text.
TEST(SourceScanner, UnselectedTextKeepsOnlyHaxeWhitespace) {
  useTestGrammar();
  EXPECT_EQ(Ondrel::preprocessString("#if X\n\x0b\x0c\x1c\x1d\x1e\x1f\xa0 \t\r\n#end"),
            "     \n" + std::string(7, ' ') + " \t\r\n    ");
  EXPECT_EQ(Ondrel::preprocessString("#if X /*\x0c*/ '\x0b' #end"), std::string(20, ' '));
  EXPECT_EQ(Ondrel::preprocessString("#if A /*\x0c*/\x0b #end", {"A"}), "      /*\x0c*/\x0b     ");
}

// Code in a single-quoted string ("${...}") is read as haxe's lexer reads it: braces nest,
// single-quoted strings and comments are followed, a double quote or a regular
// expression's slash is plain; "$$" opens nothing. Each text ends in source text, so the
// directive after it is seen.
TEST(SourceScanner, CodeInsideSingleQuotedStrings) {
  useTestGrammar();
  const char* texts[] = {
      "'${'#end'}'",
      "'${'}'}'",  // the quote inside the code opens a string of its own
      "'${ { } }'",      "'${ /* } */ 1}'", "'${ // }\n 1}'",
      "'$${x}'",  // "$$" is a '$'
      "'$$${x}'",
      "'${ \"{\" }\"}'",  // '"' is plain in code: its '{' counts
      "'${ ~/}/ }'",     "'${ '${ 1 }' }'", "'${x}' \"${\" '$' '$'",
  };
  for (const char* text : texts) {
    std::string suffix = " #if A x #end";
    EXPECT_EQ(Ondrel::preprocessString(text + suffix), text + std::string(suffix.size(), ' '))
        << text;
  }
}

// haxe parses the code of a string on its own, directives included: they apply there, in
// selected text, and their blocks close inside the code.
TEST(SourceScanner, DirectivesInsideTheCodeOfAString) {
  useTestGrammar();
  auto b = [](size_t n) { return std::string(n, ' '); };
  struct Case {
    const char* text;
    std::vector<std::string> defines;
    std::string output;
  };
  const Case cases[] = {
      {"'${ #if A 1 #else 2 #end }'", {"A"}, "'${ " + b(5) + " 1 " + b(5) + b(3) + b(4) + " }'"},
      {"'${ #if A 1 #else 2 #end }'", {}, "'${ " + b(5) + b(3) + b(5) + " 2 " + b(4) + " }'"},
      {"'${ '${ #if A 1 #end }' }'", {}, "'${ '${ " + b(5) + b(3) + b(4) + " }' }'"},
      // In unselected text haxe never parses the code: a '#' there starts nothing.
      {"#if X '${ #if (a $ b) 1 }' #end", {}, b(31)},
      {"#if X '${ #end }' #end", {}, b(22)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ondrel::preprocessString(c.text, c.defines), c.output) << c.text;
  }
  struct Failure {
    const char* text;
    const char* message;
  };
  const Failure failures[] = {
      {"'${ #if A 1 }'", "1: character 13 : Unterminated '#if'"},
      {"#if A '${ #end }' #end", "1: character 14 : '#end' without matching '#if'"},
      {"#if A '${ #else }' #end", "1: character 15 : '#else' without matching '#if'"},
      {"'${ x", "1: character 6 : Unexpected EOF inside 'Single Quote'"},
      {"'${ /* x", "1: character 9 : Unexpected EOF inside 'Block Comment'"},
      {"'${ // x", "1: character 9 : Unexpected EOF inside 'Single Quote'"},
      {"'${ 'x", "1: character 7 : Unexpected EOF inside 'Single Quote'"},
  };
  for (const Failure& f : failures) {
    try {
      Ondrel::preprocessString(f.text, {"A"});
      ADD_FAILURE() << "no error for " << f.text;
    } catch (const PreprocessException& e) {
      EXPECT_STREQ(e.what(), f.message) << f.text;
    }
  }
}

// "#!" first in the input, after a byte order mark too, is a line haxe skips; anywhere
// else it is no directive.
TEST(SourceScanner, ShebangLine) {
  useTestGrammar();
  EXPECT_EQ(Ondrel::preprocessString("#!/usr/bin/env haxe\n#if A x #end"),
            "#!/usr/bin/env haxe\n" + std::string(12, ' '));
  EXPECT_EQ(Ondrel::preprocessString("\xEF\xBB\xBF#!x #if\r#if A x #end", {"A"}),
            "\xEF\xBB\xBF#!x #if\r      x     ");
  for (const char* text : {" #!x", "\n#!x", "x#!x"}) {
    try {
      Ondrel::preprocessString(text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const InvalidDirectiveException& e) {
      EXPECT_NE(std::string(e.what()).find("Invalid preprocessor directive '#!x'"),
                std::string::npos);
    }
  }
}
}  // namespace ondrel
