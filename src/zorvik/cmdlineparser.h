#pragma once
// A reusable command-line parser for switches such as "/so", "/s+", "-s:true" or "--d:DEBUG".
//
// Each switch is an `Arg` bound to a caller's variable through a value box; the parser owns
// the `Arg`s, each `Arg` owns its boxes. One `parse` walks the whole command line, stores
// every recognised value and collects every problem as a line of `errorMsg()`; problems on
// the command line never throw. The help texts are generated from the same definitions.
//
// Prefixes "/", "-" and "--" are equivalent. A flag is set by "/s", "/s+", "/s:true" or
// "/s:+" and cleared by "/s-", "/s:false" or "/s:-". A text or number follows a colon
// ("/s:Hello", "/s:0x1F"), trimmed of blanks; a number may carry signs and a 0x, 0b or 0o
// prefix and keeps its low 32 bits.
//
//   bool help = false;
//   CmdLineParser parser;
//   parser.addArg(std::make_unique<Arg>(std::make_unique<RefBox<bool>>(help), "help",
//                                       "Displays a help summary and exits"),
//                 ArgFlag::None);
//   if (!parser.parse(args)) std::fputs(parser.errorMsg().c_str(), stderr);

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zorvik/refbox.h"

namespace zorvik {

/// Bits given to `addArg`; they combine with `|`. The value 4 means nothing and is ignored.
enum class ArgFlag : uint32_t {
  None = 0,
  Required = 1,    // a "Missing switch" line when the switch does not occur
  Switchless = 2,  // an argument without prefix is this switch's value
  ToLower = 8,     // text values are lower-cased before they are compared and stored
  Advanced = 16,   // listed in the advanced group of the help texts
};

constexpr ArgFlag operator|(ArgFlag a, ArgFlag b) {
  return static_cast<ArgFlag>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
/// True when every bit of `flag` is set in `flags`.
constexpr bool hasFlag(ArgFlag flags, ArgFlag flag) {
  const auto bits = static_cast<uint32_t>(flag);
  return (static_cast<uint32_t>(flags) & bits) == bits;
}

/// How applying one argument ended.
enum class ParseArgResult { Done = 0, UnknownSwitch = 1, InvalidValue = 2 };

class CmdLineParser;

/// One switch definition.
class Arg {
 public:
  /// Takes the box that receives the value, the name typed after the prefix and the help
  /// description, then validates; throws zorvik::Error on a bad definition (null box,
  /// blank or invalid name).
  Arg(std::unique_ptr<RefBoxBase> value, std::string name, std::string desc);
  virtual ~Arg() = default;
  Arg(const Arg&) = delete;
  Arg& operator=(const Arg&) = delete;

  /// The definition checks: a box, then `name` and `altName` of [a-zA-Z0-9_?]*, then a
  /// non-empty `name`. Throws zorvik::Error with the first fault found.
  virtual void validate() const;
  /// Records `defaultValue()` as a copy of the current value; a required switch gets none.
  void genDefaultValue();

  const std::string& name() const { return name_; }
  const std::string& desc() const { return desc_; }
  /// The box the switch writes to; never null once constructed.
  const RefBoxBase& value() const { return *value_; }
  /// The value at the start of the last parse, or null (before a parse; required switches).
  const RefBoxBase* defaultValue() const { return defaultValue_.get(); }
  bool isSwitchless() const { return isSwitchless_; }
  bool isRequired() const { return isRequired_; }
  bool toLower() const { return toLower_; }
  bool isAdvanced() const { return isAdvanced_; }
  /// True when the switch occurred in the last parse, also with an invalid value.
  bool isSet() const { return isSet_; }

  std::string altName;  // a second name for the switch; empty means none
  /// When not empty, a text or number value must equal one of these boxes (kind Text for
  /// text switches, Number for number switches; a box of another kind never matches).
  std::vector<std::unique_ptr<RefBoxBase>> acceptedValues;

 private:
  friend class CmdLineParser;

  std::string name_;
  std::string desc_;
  bool isSwitchless_ = false;
  bool isRequired_ = false;
  bool toLower_ = false;
  bool isAdvanced_ = false;
  std::unique_ptr<RefBoxBase> value_;
  std::unique_ptr<RefBoxBase> defaultValue_;
  bool isSet_ = false;
};

/// The fixed explanation of switch types that ends the detailed help.
extern const char kSwitchTypesMsg[];

class CmdLineParser {
 public:
  CmdLineParser();
  virtual ~CmdLineParser() = default;
  CmdLineParser(const CmdLineParser&) = delete;
  CmdLineParser& operator=(const CmdLineParser&) = delete;

  /// The result of the last parse; false before any parse.
  virtual bool success() const { return success_; }
  /// The problem lines of the last parse, each ending with a line feed; empty when none.
  virtual std::string errorMsg() const { return errorMsg_; }
  /// Registers `arg` with `flags` and returns it. A new switchless switch takes that role
  /// from any earlier one. Throws zorvik::Error when `arg` is null.
  virtual Arg& addArg(std::unique_ptr<Arg> arg, ArgFlag flags);
  /// Parses a whole command line whose first element (the program name) is skipped, storing
  /// values in the bound variables; returns success(). Every argument is examined. Throws
  /// zorvik::Error, before any argument is looked at, on a bad definition or a name (or
  /// altName) used twice. A second parse starts afresh.
  virtual bool parse(const std::vector<std::string>& args);
  /// The label of the switch's value kind: "num", "num[]", "flag", "flag[]", "text", "text[]".
  virtual std::string getArgTypeName(const Arg& arg) const;
  /// The summary help: one line per switch, names padded to `nameColumnWidth` (negative
  /// counts as 0), basic switches before advanced ones. Defaults appear once parsed.
  virtual std::string getUsage(int32_t nameColumnWidth) const;
  /// The detailed help: two lines per switch with every property, then `switchTypesMsg`.
  virtual std::string getDetailedUsage() const;

  std::string switchTypesMsg;  // appended to the detailed help; starts as kSwitchTypesMsg
  /// When set, an argument such as "/home/me/Main.hx" (a "/" prefix, another "/" after it,
  /// and no switch of the name it splits into) is the switchless switch's value, as with a
  /// bare name. No switch name can hold a "/", so only unknown switches change meaning.
  bool absolutePathsAreSwitchless = false;

 private:
  // Stores one argument whose name and suffix are already split off; a problem is appended
  // to errorMsg_ as it is found.
  ParseArgResult applyArg(const std::string& whole, std::string_view name, std::string_view suffix);
  void fillLookup();

  std::vector<std::unique_ptr<Arg>> args_;              // registration order
  std::map<std::string, Arg*, std::less<>> argLookup_;  // name and altName -> switch
  bool switchlessArgExists_ = false;
  int32_t switchlessArgIndex_ = 0;  // into args_, valid while switchlessArgExists_
  bool success_ = false;
  std::string errorMsg_;
};

}  // namespace zorvik
