#include "zorvik/cmdlineparser.h"

#include <cstdint>
#include <optional>

#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/text.h"
#include "zorvik/unicode.h"

namespace zorvik {

namespace {

enum class DefinitionFault { NotABox, BlankName, InvalidName, DuplicateName };

// Every fault in the switch definitions is reported from here.
[[noreturn]] void throwDefinitionError(DefinitionFault fault, std::string_view name = {}) {
  switch (fault) {
    case DefinitionFault::NotABox:
      throw Error(
          "Param to Arg contructor must be RefBox(T), where T is int, bool or char[] or an array "
          "of such types.");
    case DefinitionFault::BlankName: throw Error("Tried to define a blank arg name");
    case DefinitionFault::InvalidName:
      throw Error(format(
          "Tried to define an invalid arg name: \"{}\". Arg names must be \"[a-zA-Z0-9_?]+\"",
          name));
    case DefinitionFault::DuplicateName:
      throw Error(format("Argument name \"{}\" defined more than once.", name));
  }
  throw Error("Internal Error: unknown definition fault");
}

enum class Problem { UnexpectedValue, UnknownSwitch, InvalidValue, MissingSwitch };

// Every command-line problem line is built here; `subject` is the argument as typed, or the
// switch name for a missing switch (whose description is `desc`).
void appendProblem(std::string& errorMsg, Problem problem, std::string_view subject,
                   std::string_view desc = {}) {
  switch (problem) {
    case Problem::UnexpectedValue:
      errorMsg += format("Unexpected value: \"{}\"", escapeControls(subject));
      break;
    case Problem::UnknownSwitch:
      errorMsg += format("Unknown switch: \"{}\"", escapeControls(subject));
      break;
    case Problem::InvalidValue:
      errorMsg += format("Invalid value: \"{}\"", escapeControls(subject));
      break;
    case Problem::MissingSwitch:
      errorMsg += format("Missing switch: {} ({})", subject, desc);
      break;
  }
  errorMsg += '\n';
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '?';
}

void checkNameChars(const std::string& name) {
  for (char c : name)
    if (!isNameChar(c)) throwDefinitionError(DefinitionFault::InvalidName, name);
}

enum class Prefix { None, DoubleDash, Dash, Slash };

struct SplitArg {
  Prefix prefix;
  std::string_view name;    // up to the first of ":", "+", "-"
  std::string_view suffix;  // from that character on; empty when there is none
};

// "/i:my-file.hx" -> Slash, "i", ":my-file.hx"; "--" -> Dash, "", "-". A one-character
// argument has no prefix, so a lone "-" or "/" is a value.
SplitArg splitArg(std::string_view a) {
  Prefix prefix = Prefix::None;
  std::string_view rest;
  if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
    prefix = Prefix::DoubleDash;
    rest = a.substr(2);
  } else if (a.size() > 1) {
    if (a[0] == '-') prefix = Prefix::Dash;
    if (a[0] == '/') prefix = Prefix::Slash;
    rest = prefix == Prefix::None ? a : a.substr(1);
  }
  size_t cut = rest.find_first_of(":+-");
  if (cut == std::string_view::npos) return {prefix, rest, {}};
  return {prefix, rest.substr(0, cut), rest.substr(cut)};
}

struct FlagSuffix {
  std::string_view text;
  bool value;
};
constexpr FlagSuffix kFlagSuffixes[] = {
    {"", true},   {"+", true},   {":+", true},      {":true", true},
    {"-", false}, {":-", false}, {":false", false},
};

std::optional<bool> readFlagSuffix(std::string_view suffix) {
  for (const FlagSuffix& f : kFlagSuffixes)
    if (f.text == suffix) return f.value;
  return std::nullopt;
}

// A text or number value is written ":value"; a bare "/s" or "/s:" carries none.
std::optional<std::string> valueOfSuffix(std::string_view suffix) {
  if (suffix.size() <= 1 || suffix[0] != ':') return std::nullopt;
  return trim(suffix.substr(1));
}

unsigned digitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a') + 10;
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A') + 10;
  return 99;  // above every base
}

// The low 32 bits as a two's complement number, without an out-of-range conversion.
int32_t lowBitsAsInt32(uint64_t bits) {
  auto low = static_cast<uint32_t>(bits);
  if (low <= static_cast<uint32_t>(INT32_MAX)) return static_cast<int32_t>(low);
  return static_cast<int32_t>(low - 0x80000000u) + INT32_MIN;
}

// Signs and blanks first ("-" makes the number negative, "+" positive again), then an
// optional 0x/0b/0o base prefix and at least one digit of that base, and nothing else.
// The digits accumulate modulo 2^64 and the low 32 bits are kept, so a number too large
// for 32 bits wraps rather than failing.
std::optional<int32_t> readNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '-')
      negative = true;
    else if (c == '+')
      negative = false;
    else if (c != ' ' && c != '\t')
      break;
  }
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    char b = text[i + 1];
    if (b == 'x' || b == 'X') base = 16;
    if (b == 'b' || b == 'B') base = 2;
    if (b == 'o' || b == 'O') base = 8;
    if (base != 10) i += 2;
  }
  size_t firstDigit = i;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    unsigned digit = digitValue(text[i]);
    if (digit >= base) break;
    value = value * base + digit;
  }
  if (i == firstDigit || i != text.size()) return std::nullopt;
  return lowBitsAsInt32(negative ? 0 - value : value);
}

// True when `accepted` is empty or one of its boxes holds `value`.
template <class T>
bool isAccepted(const std::vector<std::unique_ptr<RefBoxBase>>& accepted, const T& value) {
  if (accepted.empty()) return true;
  for (const auto& box : accepted) {
    const RefBox<T>* typed = box ? boxCast<T>(*box) : nullptr;
    if (typed && typed->equals(value)) return true;
  }
  return false;
}

// Stores a single value or appends it to a list; the box kind has already been checked.
template <class T>
void storeValue(RefBoxBase& box, T value) {
  if (RefBox<T>* single = boxCast<T>(box))
    single->set(std::move(value));
  else if (RefBox<std::vector<T>>* list = boxCast<std::vector<T>>(box))
    list->append(std::move(value));
}

}  // namespace

Arg::Arg(std::unique_ptr<RefBoxBase> value, std::string name, std::string desc)
    : name_(std::move(name)), desc_(std::move(desc)), value_(std::move(value)) {
  Arg::validate();
}

void Arg::validate() const {
  if (!value_) throwDefinitionError(DefinitionFault::NotABox);
  checkNameChars(name_);
  checkNameChars(altName);
  if (name_.empty()) throwDefinitionError(DefinitionFault::BlankName);
}

void Arg::genDefaultValue() { defaultValue_ = isRequired_ ? nullptr : value_->clone(); }

CmdLineParser::CmdLineParser() : switchTypesMsg(kSwitchTypesMsg) {}

Arg& CmdLineParser::addArg(std::unique_ptr<Arg> arg, ArgFlag flags) {
  if (!arg) throw Error("Internal Error: addArg was given no Arg");
  args_.push_back(std::move(arg));
  Arg& added = *args_.back();
  added.isRequired_ = hasFlag(flags, ArgFlag::Required);
  added.toLower_ = hasFlag(flags, ArgFlag::ToLower);
  added.isAdvanced_ = hasFlag(flags, ArgFlag::Advanced);
  if (hasFlag(flags, ArgFlag::Switchless)) {
    if (switchlessArgExists_)
      args_[static_cast<size_t>(switchlessArgIndex_)]->isSwitchless_ = false;
    switchlessArgExists_ = true;
    switchlessArgIndex_ = static_cast<int32_t>(args_.size() - 1);
    added.isSwitchless_ = true;
  }
  return added;
}

void CmdLineParser::fillLookup() {
  argLookup_.clear();
  for (const auto& arg : args_) {
    if (!argLookup_.emplace(arg->name_, arg.get()).second)
      throwDefinitionError(DefinitionFault::DuplicateName, arg->name_);
    if (!arg->altName.empty() && !argLookup_.emplace(arg->altName, arg.get()).second)
      throwDefinitionError(DefinitionFault::DuplicateName, arg->altName);
  }
}

bool CmdLineParser::parse(const std::vector<std::string>& args) {
  success_ = false;
  errorMsg_.clear();
  for (const auto& arg : args_) arg->validate();  // names may have changed since construction
  fillLookup();
  for (const auto& arg : args_) {
    arg->isSet_ = false;
    arg->genDefaultValue();
  }

  bool failed = false;
  std::string switchlessSuffix;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& whole = args[i];
    SplitArg split = splitArg(whole);
    // "/home/me/Main.hx": an absolute path where a switch of that name cannot exist.
    bool absolutePath = absolutePathsAreSwitchless && split.prefix == Prefix::Slash &&
                        whole.find('/', 1) != std::string::npos &&
                        argLookup_.find(split.name) == argLookup_.end();
    if (split.prefix == Prefix::None || (absolutePath && switchlessArgExists_)) {
      if (!switchlessArgExists_) {
        appendProblem(errorMsg_, Problem::UnexpectedValue, whole);
        failed = true;
        continue;
      }
      split.name = args_[static_cast<size_t>(switchlessArgIndex_)]->name_;
      switchlessSuffix = ":" + whole;
      split.suffix = switchlessSuffix;
    }
    if (applyArg(whole, split.name, split.suffix) != ParseArgResult::Done) failed = true;
  }

  for (const auto& arg : args_) {
    if (arg->isRequired_ && !arg->isSet_) {
      appendProblem(errorMsg_, Problem::MissingSwitch, arg->name_, arg->desc_);
      failed = true;
    }
  }
  success_ = !failed;
  return success_;
}

ParseArgResult CmdLineParser::applyArg(const std::string& whole, std::string_view name,
                                       std::string_view suffix) {
  auto found = argLookup_.find(name);
  if (found == argLookup_.end()) {
    appendProblem(errorMsg_, Problem::UnknownSwitch, whole);
    return ParseArgResult::UnknownSwitch;
  }
  Arg& arg = *found->second;
  arg.isSet_ = true;  // also when the value turns out invalid: it is not "missing"
  RefBoxBase& box = *arg.value_;

  // An accepted-values miss still stores the value; a malformed value stores nothing.
  bool valid = false;
  switch (box.kind()) {
    case BoxKind::Flag:
    case BoxKind::FlagList:
      if (std::optional<bool> flag = readFlagSuffix(suffix)) {
        storeValue(box, *flag);
        valid = true;
      }
      break;
    case BoxKind::Text:
    case BoxKind::TextList:
      if (std::optional<std::string> text = valueOfSuffix(suffix)) {
        if (arg.toLower_) *text = toLowerUtf8(*text);
        valid = isAccepted(arg.acceptedValues, *text);
        storeValue(box, std::move(*text));
      }
      break;
    case BoxKind::Number:
    case BoxKind::NumberList:
      if (std::optional<std::string> text = valueOfSuffix(suffix)) {
        if (std::optional<int32_t> number = readNumber(*text)) {
          valid = isAccepted(arg.acceptedValues, *number);
          storeValue(box, *number);
        }
      }
      break;
  }
  if (valid) return ParseArgResult::Done;
  appendProblem(errorMsg_, Problem::InvalidValue, whole);
  return ParseArgResult::InvalidValue;
}

std::string CmdLineParser::getArgTypeName(const Arg& arg) const {
  return boxKindLabel(arg.value().kind());
}

}  // namespace zorvik
