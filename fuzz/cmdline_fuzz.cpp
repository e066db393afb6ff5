// Any argument list through the command-line parser: one switch of every value kind, with
// the flags the program uses, and the program's own switch set. Parsing never throws, every
// problem is one line, success means no problem line, and the texts collected by the list
// switch are exactly what an independent reading of the arguments gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ondrel/cmd.h"
#include "zorvik/cmdlineparser.h"
#include "zorvik/refbox.h"

namespace {

using zorvik::Arg;
using zorvik::ArgFlag;
using zorvik::RefBox;

void checkAt(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}
#define check(condition) checkAt(condition, #condition)

// Arguments are the input's pieces between NUL bytes, after the program's name.
std::vector<std::string> splitArguments(std::string_view data) {
  std::vector<std::string> args{"fuzz"};
  size_t start = 0;
  while (start <= data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string_view::npos) end = data.size();
    args.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The value a text switch named `name` takes from `arg`, read without the parser: the
// prefix "--" (when more follows), "-" or "/" (when more follows), the name, a colon and at
// least one character, trimmed of blanks. Empty when `arg` does not set that switch.
bool textValueFor(std::string_view arg, std::string_view name, std::string& value) {
  std::string_view rest;
  if (arg.size() > 2 && arg.substr(0, 2) == "--") {
    rest = arg.substr(2);
  } else if (arg.size() > 1 && (arg[0] == '-' || arg[0] == '/')) {
    rest = arg.substr(1);
  } else {
    return false;
  }
  if (rest.size() <= name.size() + 1 || rest.substr(0, name.size()) != name ||
      rest[name.size()] != ':') {
    return false;
  }
  std::string_view text = rest.substr(name.size() + 1);
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  value = std::string(text);
  return true;
}

template <class T>
void addSwitch(zorvik::CmdLineParser& parser, T& field, const char* name, ArgFlag flags) {
  parser.addArg(std::make_unique<Arg>(std::make_unique<RefBox<T>>(field), name, "about it"), flags);
}

void fuzzParser(const std::vector<std::string>& args) {
  bool flag = false;
  std::vector<bool> flags;
  std::string text;
  std::vector<std::string> texts;
  int32_t number = 0;
  std::vector<int32_t> numbers;
  zorvik::CmdLineParser parser;
  addSwitch(parser, flag, "f", ArgFlag::None);
  addSwitch(parser, flags, "fl", ArgFlag::Advanced);
  addSwitch(parser, text, "t", ArgFlag::Switchless | ArgFlag::ToLower);
  addSwitch(parser, texts, "d", ArgFlag::None);
  addSwitch(parser, number, "n", ArgFlag::Required);
  Arg& numberList =
      parser.addArg(std::make_unique<Arg>(std::make_unique<RefBox<std::vector<int32_t>>>(numbers),
                                          "nl", "some numbers"),
                    ArgFlag::None);
  numberList.altName = "N";
  numberList.acceptedValues.push_back(zorvik::makeOwnedBox<int32_t>(7));
  numberList.acceptedValues.push_back(zorvik::makeOwnedBox<int32_t>(-1));

  bool parsed = parser.parse(args);
  std::string problems = parser.errorMsg();
  check(parsed == parser.success());
  check(parsed == problems.empty());
  check(problems.empty() || problems.back() == '\n');
  // One line per problem: an argument quoted with its line breaks and control bytes escaped
  // (at most four bytes for one), so at most one line per argument and per missing switch.
  size_t argBytes = 0;
  for (const std::string& a : args) argBytes += 4 * a.size() + 64;
  check(problems.size() <= argBytes);
  check(size_t(std::count(problems.begin(), problems.end(), '\n')) <= args.size() + 6);
  for (char c : problems) check(c == '\n' || static_cast<unsigned char>(c) >= 0x20);

  std::vector<std::string> expected;
  std::string value;
  for (size_t i = 1; i < args.size(); ++i)
    if (textValueFor(args[i], "d", value)) expected.push_back(value);
  check(texts == expected);
  for (int32_t n : numbers) check(n == 7 || n == -1 || !parsed);

  (void)parser.getUsage(16);
  (void)parser.getDetailedUsage();
}

// The program's switch set prints its help and problems; they go nowhere here.
void fuzzProgramSwitches(const std::vector<std::string>& args) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  ondrel::CmdSwitches switches(args, ondrel::Console{sink, sink});
  std::vector<std::string> expected;
  std::string value;
  for (size_t i = 1; i < args.size(); ++i)
    if (textValueFor(args[i], "d", value)) expected.push_back(value);
  check(switches.defines() == expected);
  if (!switches.shouldExit()) {
    check(switches.useStdin() != !switches.inFile().empty());
    check(switches.useStdout() != !switches.outFile().empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args =
      splitArguments(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzParser(args);
  fuzzProgramSwitches(args);
  return 0;
}
