/*
 * Drives the parser through command lines and compares three things: the bound variables, the
 * result of `parse` and the exact text of `errorMsg()`. Two tests run tables of cases through one
 * set of switches, `Variables` with `addAllKinds`, and read the outcome back as one string from
 * `changedValues`; the others build small parsers of their own. Switches write straight into local
 * variables, so these are declared before the parser and outlive it. Extras such as `altName` and
 * `acceptedValues` are set through the `Arg&` that registration returns, before `parse` runs.
 */
#include "zorvik/cmdlineparser.h"

#include <gtest/gtest.h>

#include <functional>

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace zorvik {

namespace {

// One variable of every kind, each bound to a switch of the same name ("i" is switchless).
struct Variables {
  // These start values are the ones `changedValues` treats as unchanged; a different start value
  // here would show up in the expected text of each case.
  bool s = false;
  std::string t;
  int32_t n = 0;
  std::vector<bool> fl;
  std::vector<std::string> d;
  std::vector<int32_t> nl;
  std::string i;
};

// Binds `variable` by reference, so it must outlive the parser. The returned `Arg` belongs to the
// parser and serves for setting `altName` or `acceptedValues` afterwards.
template <class T>
Arg& addSwitch(CmdLineParser& parser, T& variable, const char* name, ArgFlag flags = ArgFlag::None,
               const char* desc = "Description") {
  return parser.addArg(std::make_unique<Arg>(std::make_unique<RefBox<T>>(variable), name, desc),
                       flags);
}

// "i" is the only switch with a role beyond its name: bare arguments go to it. The names are lower
// case, which lets the tables use "/S" as an unknown switch.
void addAllKinds(CmdLineParser& parser, Variables& v) {
  addSwitch(parser, v.s, "s");
  addSwitch(parser, v.t, "t");
  addSwitch(parser, v.n, "n");
  addSwitch(parser, v.fl, "fl");
  addSwitch(parser, v.d, "d");
  addSwitch(parser, v.nl, "nl");
  addSwitch(parser, v.i, "i", ArgFlag::Switchless);
}

// The quotes keep an empty element visible: "/d:php", "--d:DEBUG", "/d: " must read `["php",
// "DEBUG", ""]`.
std::string quotedList(const std::vector<std::string>& list) {
  std::string out = "[";
  for (size_t k = 0; k < list.size(); ++k) out += format(k ? ", \"{}\"" : "\"{}\"", list[k]);
  return out + "]";
}

// The variables that differ from their start values, e.g. `s=true d=["php"]`.
std::string changedValues(const Variables& v) {
  // Items appear in the fixed order s, t, n, fl, d, nl, i, whatever the order of the arguments. A
  // value that was set and then returned to its start value leaves no trace: "/s", "/s-" gives an
  // empty text, as does "/t:x", "/t: ".
  std::string out;
  auto note = [&out](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
  if (v.s) note("s=true");
  if (!v.t.empty()) note(format("t=\"{}\"", v.t));
  if (v.n != 0) note(format("n={}", v.n));
  if (!v.fl.empty()) note(format("fl={}", v.fl));
  if (!v.d.empty()) note("d=" + quotedList(v.d));
  if (!v.nl.empty()) note(format("nl={}", v.nl));
  if (!v.i.empty()) note(format("i=\"{}\"", v.i));
  return out;
}

std::vector<std::string> commandLine(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  return args;
}

// Success has no field of its own: a case expects `parse` to return true exactly when `errors` is
// empty.
struct ParseCase {
  std::vector<std::string> args;  // after the program name
  std::string values;             // changedValues() after the parse
  std::string errors;             // errorMsg(); the parse succeeds when it is empty
};

// Pairs that look alike differ on purpose. "/t:" is invalid, yet "/t: " stores an empty text,
// because blanks are trimmed only after something is found behind the colon. A lone "-" or "/" is
// a switchless value, while "--" is an unknown switch. In "/n:-+-9" the two minus signs do not
// cancel, so the result is -9. For overflow, 4294967297 is 2^32 + 1 and keeps 1, and -2147483649
// wraps to 2147483647.
const ParseCase kParseCases[] = {
    {{}, "", ""},
    // flags
    {{"/s"}, "s=true", ""},
    {{"-s+"}, "s=true", ""},
    {{"--s:true"}, "s=true", ""},
    {{"/s:+"}, "s=true", ""},
    {{"/s", "/s-"}, "", ""},
    {{"/fl", "/fl+", "/fl:true", "/fl:+", "/fl-", "/fl:false", "/fl:-"},
     "fl=[true, true, true, true, false, false, false]",
     ""},
    {{"/s", "/s:TRUE", "/s:1", "/s:yes", "/s:"},
     "s=true",
     "Invalid value: \"/s:TRUE\"\nInvalid value: \"/s:1\"\nInvalid value: \"/s:yes\"\n"
     "Invalid value: \"/s:\"\n"},
    {{"/s=true"}, "", "Unknown switch: \"/s=true\"\n"},
    {{"/S"}, "", "Unknown switch: \"/S\"\n"},
    {{"--", "/:x"}, "", "Unknown switch: \"--\"\nUnknown switch: \"/:x\"\n"},
    // texts
    {{"/t", "/t:"}, "", "Invalid value: \"/t\"\nInvalid value: \"/t:\"\n"},
    {{"/t:x", "/t: "}, "", ""},
    {{"/t:  Hello  "}, "t=\"Hello\"", ""},
    {{"/t:\t a-b+c \r\n"}, "t=\"a-b+c\"", ""},
    {{"/t:a:b"}, "t=\"a:b\"", ""},
    {{"/t:first", "-t:second"}, "t=\"second\"", ""},
    {{"/d:php", "--d:DEBUG", "/d: "}, "d=[\"php\", \"DEBUG\", \"\"]", ""},
    {{"/d:php", "/d"}, "d=[\"php\"]", "Invalid value: \"/d\"\n"},
    // the switchless text
    {{"myfile.hx"}, "i=\"myfile.hx\"", ""},
    {{"/i:my-file.hx"}, "i=\"my-file.hx\"", ""},
    {{"a.hx", "b.hx"}, "i=\"b.hx\"", ""},
    {{"-"}, "i=\"-\"", ""},
    {{"/"}, "i=\"/\"", ""},
    {{" my file.hx "}, "i=\"my file.hx\"", ""},
    {{""}, "", "Invalid value: \"\"\n"},
    // numbers
    {{"/n:12"}, "n=12", ""},
    {{"/n:-12"}, "n=-12", ""},
    {{"/n:0x1F"}, "n=31", ""},
    {{"/n: 7 "}, "n=7", ""},
    {{"/n:0b101"}, "n=5", ""},
    {{"/n:0O17"}, "n=15", ""},
    {{"/n:- 5"}, "n=-5", ""},
    {{"/n:-+-9"}, "n=-9", ""},
    {{"/n:5", "/n:12a"}, "n=5", "Invalid value: \"/n:12a\"\n"},
    {{"/n", "/n:", "/n: ", "/n:-", "/n:0x", "/n:0x1G", "/n:0b102"},
     "",
     "Invalid value: \"/n\"\nInvalid value: \"/n:\"\nInvalid value: \"/n: \"\n"
     "Invalid value: \"/n:-\"\nInvalid value: \"/n:0x\"\nInvalid value: \"/n:0x1G\"\n"
     "Invalid value: \"/n:0b102\"\n"},
    // numbers beyond 32 bits keep their low 32 bits
    {{"/n:4294967297"}, "n=1", ""},
    {{"/n:0xFFFFFFFF"}, "n=-1", ""},
    {{"/n:2147483648"}, "n=-2147483648", ""},
    {{"/n:-2147483649"}, "n=2147483647", ""},
    {{"/n:18446744073709551617"}, "n=1", ""},
    {{"/nl:1", "/nl:0x10", "/nl:-3"}, "nl=[1, 16, -3]", ""},
    // every problem is reported, in argument order
    {{"/x", "/s:no", "/t:ok", "/S", "in.hx"},
     "t=\"ok\" i=\"in.hx\"",
     "Unknown switch: \"/x\"\nInvalid value: \"/s:no\"\nUnknown switch: \"/S\"\n"},
};

}  // namespace

// Variables and parser are new for each case, since list switches append and a stored value would
// otherwise leak into the next case.
TEST(CmdLineParser, ParsesEveryKindOfValue) {
  for (const ParseCase& c : kParseCases) {
    Variables v;
    CmdLineParser parser;
    addAllKinds(parser, v);
    // The loop shares its assertions among all cases, so the argument list is attached to tell
    // which one failed.
    std::string shown = format("{}", c.args);
    EXPECT_EQ(parser.parse(commandLine(c.args)), c.errors.empty()) << shown;
    EXPECT_EQ(parser.success(), c.errors.empty()) << shown;
    EXPECT_EQ(parser.errorMsg(), c.errors) << shown;
    EXPECT_EQ(changedValues(v), c.values) << shown;
  }
}

// The option is a fallback for unknown names only. "/s-/x" still splits into the known switch "s"
// with the suffix "-/x" and is an invalid flag value, not a path. The prefix must be "/", so
// "-home/x.hx" stays unknown.
TEST(CmdLineParser, AbsolutePathsCanBeSwitchlessValues) {
  const ParseCase cases[] = {
      {{"/home/me/src/Main.hx"}, "i=\"/home/me/src/Main.hx\"", ""},
      {{"/home/my-project/a:b.hx"}, "i=\"/home/my-project/a:b.hx\"", ""},
      {{"//server/share"}, "i=\"//server/share\"", ""},
      {{"/x/"}, "i=\"/x/\"", ""},
      // known switches and arguments without a second "/" keep their meaning
      {{"/t:/abs/path", "/i:/in.hx"}, "t=\"/abs/path\" i=\"/in.hx\"", ""},
      {{"/s-/x"}, "", "Invalid value: \"/s-/x\"\n"},
      {{"/Main.hx", "-home/x.hx", "--home/x.hx"},
       "",
       "Unknown switch: \"/Main.hx\"\nUnknown switch: \"-home/x.hx\"\n"
       "Unknown switch: \"--home/x.hx\"\n"},
  };
  for (const ParseCase& c : cases) {
    Variables v;
    CmdLineParser parser;
    addAllKinds(parser, v);
    parser.absolutePathsAreSwitchless = true;
    std::string shown = format("{}", c.args);
    EXPECT_EQ(parser.parse(commandLine(c.args)), c.errors.empty()) << shown;
    EXPECT_EQ(parser.errorMsg(), c.errors) << shown;
    EXPECT_EQ(changedValues(v), c.values) << shown;
  }
  // Off by default, and without a switchless switch there is nothing to give the path to.
  Variables v;
  // The same argument fails in both parsers for different reasons: here the option is off, below
  // it is on but no switch has the switchless role.
  CmdLineParser plain;
  addAllKinds(plain, v);
  EXPECT_FALSE(plain.parse(commandLine({"/home/x.hx"})));
  CmdLineParser noSwitchless;
  addSwitch(noSwitchless, v.s, "s");
  noSwitchless.absolutePathsAreSwitchless = true;
  EXPECT_FALSE(noSwitchless.parse(commandLine({"/home/x.hx"})));
  EXPECT_EQ(noSwitchless.errorMsg(), "Unknown switch: \"/home/x.hx\"\n");
}

// "x" right after "/s" is not taken as that flag's value; a value must be attached to its switch.
// The empty argument is reported too, and the flag is stored despite the errors around it.
TEST(CmdLineParser, BareArgumentWithoutSwitchlessSwitchIsUnexpected) {
  Variables v;
  CmdLineParser parser;
  addSwitch(parser, v.s, "s");
  EXPECT_FALSE(parser.parse({"prog", "bare", "/s", "x", ""}));
  EXPECT_EQ(parser.errorMsg(),
            "Unexpected value: \"bare\"\nUnexpected value: \"x\"\nUnexpected value: \"\"\n");
  EXPECT_TRUE(v.s);
}

// "Missing" lines come last, in registration order. "r" gets none although its value was invalid,
// because it did occur; "q" and "p" did not.
TEST(CmdLineParser, MissingRequiredSwitchesFollowTheOtherProblems) {
  std::string r, o;
  bool q = false, p = false;
  CmdLineParser parser;
  addSwitch(parser, r, "r", ArgFlag::Required, "Report file");
  addSwitch(parser, q, "q", ArgFlag::Required, "Quiet mode");
  addSwitch(parser, o, "o");
  addSwitch(parser, p, "p", ArgFlag::Required, "Pretty");
  EXPECT_FALSE(parser.parse({"prog", "/r", "/zz", "/o:x"}));
  EXPECT_EQ(parser.errorMsg(),
            "Invalid value: \"/r\"\nUnknown switch: \"/zz\"\n"
            "Missing switch: q (Quiet mode)\nMissing switch: p (Pretty)\n");
  EXPECT_EQ(o, "x");

  // "/q-" satisfies the requirement even though it clears the flag: occurrence counts, not the
  // value.
  CmdLineParser complete;
  addSwitch(complete, r, "r", ArgFlag::Required, "Report file");
  addSwitch(complete, q, "q", ArgFlag::Required, "Quiet mode");
  EXPECT_TRUE(complete.parse({"prog", "/q-", "/r:out.txt"}));
  EXPECT_EQ(complete.errorMsg(), "");
  EXPECT_EQ(r, "out.txt");
}

// The accepted list decides only about the error line. A rejected value is still written to the
// variable, so callers must check the result before using it.
TEST(CmdLineParser, AcceptedValuesRejectButStillStore) {
  std::string mode, lower;
  std::vector<std::string> tags;
  int32_t level = 0;
  CmdLineParser parser;
  Arg& modeArg = addSwitch(parser, mode, "mode");
  Arg& lowerArg = addSwitch(parser, lower, "lower", ArgFlag::ToLower);
  Arg& tagsArg = addSwitch(parser, tags, "tag");
  Arg& levelArg = addSwitch(parser, level, "level");
  // The boxes hold Text even for the list switch "tag", since each element is compared on its own.
  // The bytes C3 A0 are "à" in UTF-8.
  for (Arg* arg : {&modeArg, &lowerArg, &tagsArg}) {
    arg->acceptedValues.push_back(makeOwnedBox<std::string>("fast"));
    arg->acceptedValues.push_back(makeOwnedBox<std::string>("\xC3\xA0-la"));
  }
  // Numbers are compared by value, not by spelling, so "/level:0x2" matches the box holding 2.
  levelArg.acceptedValues.push_back(makeOwnedBox<int32_t>(1));
  levelArg.acceptedValues.push_back(makeOwnedBox<int32_t>(2));

  // Lower-casing reaches beyond ASCII and precedes the comparison: C3 80 ("À") becomes C3 A0, and
  // "LA" becomes "la", which then equals the accepted text.
  EXPECT_TRUE(
      parser.parse({"prog", "/mode:fast", "/lower:\xC3\x80-LA", "/tag:fast", "/level:0x2"}));
  EXPECT_EQ(lower, "\xC3\xA0-la");

  EXPECT_FALSE(parser.parse({"prog", "/mode:Fast", "/lower:FAST", "/tag:slow", "/level:3"}));
  EXPECT_EQ(parser.errorMsg(),
            "Invalid value: \"/mode:Fast\"\nInvalid value: \"/tag:slow\"\n"
            "Invalid value: \"/level:3\"\n");
  EXPECT_EQ(mode, "Fast");
  EXPECT_EQ(lower, "fast");
  // "fast" is left from the first parse and "slow" is the rejected value of the second: a new
  // parse does not empty the bound list.
  EXPECT_EQ(tags, (std::vector<std::string>{"fast", "slow"}));
  EXPECT_EQ(level, 3);
}

// The list box contains "a" but is not of kind Text, and the null entry is passed over as a
// non-match. As the accepted list is not empty, the value is rejected.
TEST(CmdLineParser, AcceptedValueOfAnotherKindNeverMatches) {
  std::string text;
  CmdLineParser parser;
  Arg& arg = addSwitch(parser, text, "t");
  arg.acceptedValues.push_back(makeOwnedBox<std::vector<std::string>>({"a"}));
  arg.acceptedValues.push_back(nullptr);
  EXPECT_FALSE(parser.parse({"prog", "/t:a"}));
  EXPECT_EQ(parser.errorMsg(), "Invalid value: \"/t:a\"\n");
}

TEST(CmdLineParser, DefinitionFaultsThrowTheirMessages) {
  const std::string notABox =
      "Param to Arg contructor must be RefBox(T), where T is int, bool or char[] or an array of "
      "such types.";
  auto invalidName = [](const char* name) {
    return format(
        "Tried to define an invalid arg name: \"{}\". Arg names must be \"[a-zA-Z0-9_?]+\"", name);
  };
  struct FaultCase {
    std::function<void()> define;
    std::string message;
  };
  bool flag = false;
  // Each definition needs a box of its own because `Arg` takes ownership; all of them point at the
  // same `flag`.
  auto box = [&flag] { return std::make_unique<RefBox<bool>>(flag); };
  // The second name passes the check in the constructor, and `altName` is assigned only after
  // registration. A bad or repeated name therefore surfaces in `parse`, which checks the
  // definitions again.
  auto parserWith = [&box](const char* second, const char* altName) {
    CmdLineParser parser;
    parser.addArg(std::make_unique<Arg>(box(), "d", ""), ArgFlag::None);
    parser.addArg(std::make_unique<Arg>(box(), second, ""), ArgFlag::None).altName = altName;
    parser.parse({"prog", "/d-"});
  };
  // The order of checks shows in the second case: with a null box and a blank name, the box is
  // reported. Repeating a switch's own name as its `altName` counts as a duplicate too.
  const FaultCase cases[] = {
      {[] { Arg(nullptr, "x", "d"); }, notABox},
      {[] { Arg(nullptr, "", "d"); }, notABox},
      {[&] { Arg(box(), "", "d"); }, "Tried to define a blank arg name"},
      {[&] { Arg(box(), "a-b", "d"); }, invalidName("a-b")},
      {[&] { Arg(box(), "na\xC3\xAFve", "d"); }, invalidName("na\xC3\xAFve")},
      {[&] { parserWith("e", "x y"); }, invalidName("x y")},
      {[&] { parserWith("d", ""); }, "Argument name \"d\" defined more than once."},
      {[&] { parserWith("e", "d"); }, "Argument name \"d\" defined more than once."},
      {[&] { parserWith("e", "e"); }, "Argument name \"e\" defined more than once."},
  };
  for (const FaultCase& c : cases) {
    try {
      c.define();
      // Reached only if `define` returns normally; without it a fault that no longer throws would
      // pass unnoticed.
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_FALSE(flag) << "a definition fault stops the parse before any argument";
  EXPECT_NO_THROW(Arg(box(), "a?_Z9", "d"));
}

TEST(CmdLineParser, FlagsSetTheSwitchProperties) {
  Variables v;
  CmdLineParser parser;
  Arg& plain = addSwitch(parser, v.s, "s", static_cast<ArgFlag>(4));
  Arg& all = addSwitch(parser, v.t, "t", ArgFlag::Required | ArgFlag::ToLower | ArgFlag::Advanced);
  Arg& first = addSwitch(parser, v.i, "i", ArgFlag::Switchless);
  Arg& second = addSwitch(parser, v.d, "d", ArgFlag::Switchless);
  EXPECT_FALSE(plain.isRequired() || plain.toLower() || plain.isAdvanced() || plain.isSwitchless());
  EXPECT_TRUE(all.isRequired() && all.toLower() && all.isAdvanced());
  EXPECT_FALSE(all.isSwitchless());
  // Registering "d" as switchless took the role from "i", so the bare arguments below are appended
  // to the list and `v.i` stays empty.
  EXPECT_FALSE(first.isSwitchless());
  EXPECT_TRUE(second.isSwitchless());
  EXPECT_EQ(parser.getArgTypeName(second), "text[]");

  EXPECT_TRUE(parser.parse({"prog", "/t:MiXed", "a.hx", "b.hx"}));
  EXPECT_EQ(v.t, "mixed");
  EXPECT_EQ(v.i, "");
  EXPECT_EQ(v.d, (std::vector<std::string>{"a.hx", "b.hx"}));
}

// Setting `altName` after `addArg` works because names are resolved when `parse` starts. Both
// spellings feed one list in argument order.
TEST(CmdLineParser, AltNameIsASecondNameForTheSwitch) {
  Variables v;
  CmdLineParser parser;
  addSwitch(parser, v.d, "define").altName = "d";
  EXPECT_TRUE(parser.parse({"prog", "/define:a", "-d:b"}));
  EXPECT_EQ(v.d, (std::vector<std::string>{"a", "b"}));
}

TEST(CmdLineParser, DefaultsAreTheValuesWhenTheParseStarts) {
  Variables v;
  v.n = 5;
  v.d = {"x"};
  CmdLineParser parser;
  Arg& number = addSwitch(parser, v.n, "n");
  Arg& list = addSwitch(parser, v.d, "d");
  Arg& required = addSwitch(parser, v.t, "t", ArgFlag::Required);
  EXPECT_FALSE(parser.success());
  EXPECT_EQ(number.defaultValue(), nullptr);

  EXPECT_TRUE(parser.parse({"prog", "/n:6", "/d:y", "/t:z"}));
  // Stops the test here on null, since the next line dereferences the pointer.
  ASSERT_NE(number.defaultValue(), nullptr);
  EXPECT_TRUE(number.defaultValue()->equals(*makeOwnedBox<int32_t>(5)));
  // The default must be an independent copy: it still holds only "x" after the bound list has
  // grown to "x", "y".
  EXPECT_TRUE(list.defaultValue()->equals(*makeOwnedBox<std::vector<std::string>>({"x"})));
  EXPECT_EQ(required.defaultValue(), nullptr);
  EXPECT_TRUE(number.isSet() && list.isSet() && required.isSet());
  EXPECT_EQ(v.n, 6);
  EXPECT_EQ(v.d, (std::vector<std::string>{"x", "y"}));
}

TEST(CmdLineParser, SecondParseStartsAfresh) {
  Variables v;
  CmdLineParser parser;
  addSwitch(parser, v.t, "t", ArgFlag::Required);
  EXPECT_FALSE(parser.parse({"prog", "/bad"}));
  EXPECT_TRUE(parser.parse({"prog", "/t:ok"}));
  EXPECT_EQ(parser.errorMsg(), "");
  // `v.t` still holds "ok" from the parse before, yet the switch is missing: the record of what
  // occurred is reset, the variable is not.
  EXPECT_FALSE(parser.parse({"prog"}));
  EXPECT_EQ(parser.errorMsg(), "Missing switch: t (Description)\n");
  EXPECT_FALSE(parser.parse({})) << "an empty list has no program name to skip";
}

}  // namespace zorvik
