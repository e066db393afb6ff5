/*
 * Holds the fixed knowledge of the haxe command line and turns it into define entries. Two
 * independent lookups serve the reading of arguments: findSwitch says what a switch does and
 * whether an argument follows it, and isReservedFlag with reservedFlagMessage turns down names a
 * build may not set. The values gather in one DefineSet, which the two add functions fill from
 * either side: addCompilerDefines before the arguments are applied, addTargetDefines after them.
 * That order matters, because the target step reads dce and the version names back from the set,
 * keeps build values where a row gives only a default, and derives further names from the result.
 */
#include "ondrel/buildfiles/hxml_targets.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace ondrel::hxml {

namespace {

// Pairs one spelling with its meaning. Two spellings of a switch are two entries, so a change to
// one form has to be made to the other as well.
struct NamedSwitch {
  const char* name;
  SwitchInfo info;
};

// These helpers fill SwitchInfo by position, so they depend on the order of its fields. A target
// made here takes an argument; --interp selects a target without one and is therefore written out
// in the table.
constexpr SwitchInfo target(Target t) { return {SwitchAction::Target, true, t}; }
// The target field stays at its default, Cross, for such a switch, so a reader has to look at the
// action before using the target.
constexpr SwitchInfo takes(SwitchAction a) { return {a, true}; }
constexpr SwitchInfo flag(SwitchAction a) { return {a, false}; }
// Cross stands here only to reach the fourth field. The pointer is stored, not the text, so the
// name has to be a string literal or live as long as the table.
constexpr SwitchInfo flagDefine(const char* name) {
  return {SwitchAction::FlagDefine, false, Target::Cross, name};
}

// Every switch haxe 4.2.5 accepts, with the one-dash forms it still takes from haxe 3.
const NamedSwitch kSwitches[] = {
    {"--js", target(Target::Js)},
    {"-js", target(Target::Js)},
    {"--lua", target(Target::Lua)},
    {"-lua", target(Target::Lua)},
    {"--swf", target(Target::Swf)},
    {"-swf", target(Target::Swf)},
    {"--neko", target(Target::Neko)},
    {"-neko", target(Target::Neko)},
    {"--php", target(Target::Php)},
    {"-php", target(Target::Php)},
    {"--cpp", target(Target::Cpp)},
    {"-cpp", target(Target::Cpp)},
    {"--cppia", target(Target::Cppia)},
    {"-cppia", target(Target::Cppia)},
    {"--cs", target(Target::Cs)},
    {"-cs", target(Target::Cs)},
    {"--java", target(Target::Java)},
    {"-java", target(Target::Java)},
    {"--jvm", target(Target::Jvm)},
    {"--python", target(Target::Python)},
    {"-python", target(Target::Python)},
    {"--hl", target(Target::Hl)},
    {"-hl", target(Target::Hl)},
    {"--interp", {SwitchAction::Target, false, Target::Interp}},
    {"--run", takes(SwitchAction::Run)},
    {"-x", takes(SwitchAction::RunNeko)},
    {"-p", takes(SwitchAction::Ignore)},
    {"--class-path", takes(SwitchAction::Ignore)},
    {"-cp", takes(SwitchAction::Ignore)},
    {"-m", takes(SwitchAction::Ignore)},
    {"--main", takes(SwitchAction::Ignore)},
    {"-main", takes(SwitchAction::Ignore)},
    {"-L", takes(SwitchAction::Library)},
    {"--library", takes(SwitchAction::Library)},
    {"-lib", takes(SwitchAction::Library)},
    {"-D", takes(SwitchAction::Define)},
    {"--define", takes(SwitchAction::Define)},
    {"-r", takes(SwitchAction::Ignore)},
    {"--resource", takes(SwitchAction::Ignore)},
    {"-resource", takes(SwitchAction::Ignore)},
    {"--cmd", takes(SwitchAction::Ignore)},
    {"-cmd", takes(SwitchAction::Ignore)},
    {"--remap", takes(SwitchAction::Ignore)},
    {"--macro", takes(SwitchAction::Macro)},
    {"-C", takes(SwitchAction::Cwd)},
    {"--cwd", takes(SwitchAction::Cwd)},
    {"--haxelib-global", flag(SwitchAction::HaxelibGlobal)},
    {"--dce", takes(SwitchAction::Dce)},
    {"-dce", takes(SwitchAction::Dce)},
    {"--no-traces", flagDefine("no_traces")},
    {"--no-output", flag(SwitchAction::Ignore)},
    {"--no-inline", flagDefine("no_inline")},
    {"--no-opt", flagDefine("no_opt")},
    {"-v", flag(SwitchAction::Ignore)},
    {"--verbose", flag(SwitchAction::Ignore)},
    {"--debug", flag(SwitchAction::Debug)},
    {"-debug", flag(SwitchAction::Debug)},
    {"--prompt", flag(SwitchAction::Ignore)},
    {"-prompt", flag(SwitchAction::Ignore)},
    {"--times", flag(SwitchAction::Ignore)},
    {"--next", flag(SwitchAction::Next)},
    {"--each", flag(SwitchAction::Each)},
    {"--display", takes(SwitchAction::Ignore)},
    {"--xml", takes(SwitchAction::Ignore)},
    {"-xml", takes(SwitchAction::Ignore)},
    {"--json", takes(SwitchAction::Ignore)},
    {"--server-listen", takes(SwitchAction::Ignore)},
    {"--server-connect", takes(SwitchAction::Ignore)},
    {"--connect", takes(SwitchAction::Ignore)},
    {"--swf-version", takes(SwitchAction::SwfVersion)},
    {"-swf-version", takes(SwitchAction::SwfVersion)},
    {"--swf-header", takes(SwitchAction::Ignore)},
    {"-swf-header", takes(SwitchAction::Ignore)},
    {"--flash-strict", flagDefine("flash_strict")},
    {"--swf-lib", takes(SwitchAction::Ignore)},
    {"-swf-lib", takes(SwitchAction::Ignore)},
    {"--swf-lib-extern", takes(SwitchAction::Ignore)},
    {"-swf-lib-extern", takes(SwitchAction::Ignore)},
    {"--java-lib", takes(SwitchAction::Ignore)},
    {"-java-lib", takes(SwitchAction::Ignore)},
    {"--java-lib-extern", takes(SwitchAction::Ignore)},
    {"--net-lib", takes(SwitchAction::Ignore)},
    {"-net-lib", takes(SwitchAction::Ignore)},
    {"--net-std", takes(SwitchAction::Ignore)},
    {"-net-std", takes(SwitchAction::Ignore)},
    {"--c-arg", takes(SwitchAction::Ignore)},
    {"-c-arg", takes(SwitchAction::Ignore)},
    {"--version", flag(SwitchAction::Ignore)},
    {"-version", flag(SwitchAction::Ignore)},
    {"-h", flag(SwitchAction::Ignore)},
    {"--help", flag(SwitchAction::Ignore)},
    {"-help", flag(SwitchAction::Ignore)},
    {"--help-defines", flag(SwitchAction::Ignore)},
    {"--help-metas", flag(SwitchAction::Ignore)},
};

// Names haxe refuses after -D, as written (haxe-ver, written with a dash, is accepted).
const char* const kReserved[] = {"cpp",    "cross",  "cs",  "false", "flash", "haxe", "haxe_ver",
                                 "java",   "js",     "lua", "macro", "neko",  "null", "php",
                                 "python", "static", "swc", "sys",   "true",  "utf16"};

// How a target's own name is set: `always` overrides what the build defined itself; the
// others are only defaults (measured: -D python-version=3.6 keeps 3.6, -D flash9=0 does not).
struct TargetDefine {
  // Already in condition form, with '_' for '-', because DefineSet compares names exactly and does
  // no conversion itself.
  const char* name;
  const char* value;
  // With false, a js_es of 6 already in the set survives the row's 5; with true, hxcpp_api_level
  // ends as 400 whatever stood there.
  bool always;
};

// The order of a row's defines is the order in which names new to the set are appended, and so
// shows in DefineSet::entries.
struct TargetRow {
  Target target;
  std::vector<TargetDefine> defines;
};

// Cross has to stay the first row, since rowOf falls back to index 0. Cppia and Jvm have no row of
// their own and borrow those of Cpp and Java. The vectors are built during static initialization,
// so static initializers in other source files cannot count on this table being ready.
const TargetRow kTargets[] = {
    {Target::Cross,
     {{"cross", "1", true},
      {"sys", "1", true},
      {"static", "1", true},
      {"target.name", "cross", true},
      {"target.static", "true", true},
      {"target.sys", "true", true},
      {"target.unicode", "true", true},
      {"target.utf16", "true", true},
      {"utf16", "1", true}}},
    {Target::Js,
     {{"js", "1", true},
      {"js_es", "5", false},
      {"target.name", "js", true},
      {"target.unicode", "true", true},
      {"target.utf16", "true", true},
      {"utf16", "1", true}}},
    {Target::Hl,
     {{"hl", "1", false},
      {"hl_ver", "1.10.0", false},
      {"sys", "1", true},
      {"static", "1", true},
      {"target.name", "hl", true},
      {"target.static", "true", true},
      {"target.sys", "true", true},
      {"target.threaded", "true", true},
      {"target.unicode", "true", true},
      {"target.utf16", "true", true},
      {"utf16", "1", true}}},
    {Target::Cpp,
     {{"cpp", "1", true},
      {"hxcpp_api_level", "400", true},
      {"hxcpp_smart_strings", "1", false},
      {"sys", "1", true},
      {"static", "1", true},
      {"target.name", "cpp", true},
      {"target.static", "true", true},
      {"target.sys", "true", true},
      {"target.threaded", "true", true},
      {"target.unicode", "true", true},
      {"target.utf16", "true", true},
      {"utf16", "1", true}}},
    {Target::Interp,
     {{"eval", "1", false},
      {"interp", "1", false},
      {"sys", "1", true},
      {"target.name", "eval", true},
      {"target.sys", "true", true},
      {"target.threaded", "true", true},
      {"target.unicode", "true", true}}},
    {Target::Neko,
     {{"neko", "1", true},
      {"sys", "1", true},
      {"target.name", "neko", true},
      {"target.sys", "true", true},
      {"target.threaded", "true", true}}},
    {Target::Php,
     {{"php", "1", true},
      {"sys", "1", true},
      {"target.name", "php", true},
      {"target.sys", "true", true},
      {"target.unicode", "true", true}}},
    {Target::Python,
     {{"python", "1", true},
      {"python_version", "3.3", false},
      {"sys", "1", true},
      {"target.name", "python", true},
      {"target.sys", "true", true},
      {"target.threaded", "true", true},
      {"target.unicode", "true", true}}},
    {Target::Lua,
     {{"lua", "1", true},
      {"sys", "1", true},
      {"target.name", "lua", true},
      {"target.sys", "true", true},
      {"target.unicode", "true", true}}},
    {Target::Swf,
     {{"flash", "1", true},
      {"static", "1", true},
      {"target.name", "flash", true},
      {"target.static", "true", true},
      {"target.unicode", "true", true},
      {"target.utf16", "true", true},
      {"utf16", "1", true}}},
    {Target::Java,
     {{"java", "1", true},
      {"java_ver", "7", false},
      {"sys", "1", true},
      {"static", "1", true},
      {"target.name", "java", true},
      {"target.static", "true", true},
      {"target.sys", "true", true},
      {"target.threaded", "true", true},
      {"target.unicode", "true", true},
      {"target.utf16", "true", true},
      {"utf16", "1", true}}},
    {Target::Cs,
     {{"cs", "1", true},
      {"net", "1", false},
      {"net_target", "net", false},
      {"net_ver", "20", false},
      {"sys", "1", true},
      {"static", "1", true},
      {"target.name", "cs", true},
      {"target.static", "true", true},
      {"target.sys", "true", true},
      {"target.threaded", "true", true},
      {"target.unicode", "true", true},
      {"target.utf16", "true", true},
      {"utf16", "1", true}}},
};

// The Flash versions that have a name of their own: flash9 for 9 and above, and so on.
const std::pair<double, const char*> kFlashVersions[] = {
    {9, "flash9"},       {10, "flash10"},     {10.1, "flash10_1"}, {10.2, "flash10_2"},
    {10.3, "flash10_3"}, {11, "flash11"},     {11.1, "flash11_1"}, {11.2, "flash11_2"},
    {11.3, "flash11_3"}, {11.4, "flash11_4"}, {11.5, "flash11_5"}, {11.6, "flash11_6"},
    {11.7, "flash11_7"}, {11.8, "flash11_8"}, {11.9, "flash11_9"}, {12, "flash12"},
    {13, "flash13"},     {14, "flash14"},     {15, "flash15"},     {16, "flash16"},
    {17, "flash17"},     {18, "flash18"},     {19, "flash19"},     {20, "flash20"},
    {21, "flash21"}};

// The .NET versions haxe names NET_20 ... for the version it builds for and those below.
const int kNetVersions[] = {20, 21, 30, 35, 40, 45};

// javaN is defined for every N up to java_ver; a larger number adds nothing a build can use.
constexpr int64_t kMaxJavaVersion = 64;

// Finds the row to apply, after mapping the two targets that share one. The reference points into
// the static table, so it stays valid after the call.
const TargetRow& rowOf(Target t) {
  Target row = t == Target::Cppia ? Target::Cpp : t == Target::Jvm ? Target::Java : t;
  for (const TargetRow& r : kTargets) {
    if (r.target == row) return r;
  }
  return kTargets[0];
}

// An integer as haxe reads a define's value: decimal, or 0x, 0o, 0b, with '_' between digits.
bool parseHaxeInt(const std::string& text, int64_t& out) {
  size_t i = 0;
  // The sign is taken off first so that a base prefix may follow it: "-0x10" gives -16.
  bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  int base = 10;
  // A prefix needs a character after the zero, so a lone "0" stays decimal and gives 0.
  if (text.size() > i + 1 && text[i] == '0') {
    // Setting bit 0x20 folds upper case to lower, so 0X and 0x are alike. A leading zero alone
    // does not mean octal: "010" is read as 10.
    char p = static_cast<char>(text[i + 1] | 0x20);
    base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  // Turns down the empty string, a lone "-", a bare prefix such as "0x", and an underscore ahead
  // of the first digit.
  if (i >= text.size() || text[i] == '_') return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') continue;
    // The 99 is above every base, so a character that is no digit fails the same test as a digit
    // too large for the base, such as 'a' in a decimal number.
    int digit = c >= '0' && c <= '9'                     ? c - '0'
                : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                         : 99;
    if (digit >= base) return false;
    // Tested before the multiplication: a value that passes is at most 2^40, so even in base 16
    // the next one stays below 2^45 and int64_t cannot overflow.
    if (value > (int64_t{1} << 40)) return false;  // far beyond any version
    value = value * base + digit;
  }
  // Written only on success; after a false return the caller's variable still has its old value.
  out = negative ? -value : value;
  return true;
}

}  // namespace

// A linear search for the exact spelling, case included. The pointer leads into the static table,
// so callers may keep it but do not own it.
const SwitchInfo* findSwitch(std::string_view name) {
  for (const NamedSwitch& s : kSwitches) {
    if (name == s.name) return &s.info;
  }
  return nullptr;
}

std::string conditionName(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '-', '_');
  return out;
}

bool isReservedFlag(std::string_view name) {
  // substr clips at the end of the name, so names shorter than the prefix are simply unequal. A
  // plain "target" without the dot is not caught here.
  if (name.substr(0, 7) == "target.") return true;
  for (const char* r : kReserved) {
    if (name == r) return true;
  }
  return false;
}

// Chooses the wording by prefix alone and does not check that the name is reserved, so
// isReservedFlag has to be asked first.
std::string reservedFlagMessage(std::string_view name) {
  if (name.substr(0, 7) == "target.") {
    return zorvik::format(
        "`{}` uses the reserved compiler flag namespace `target.*` and cannot "
        "be defined from the command line",
        std::string(name));
  }
  return zorvik::format(
      "`{}` is a reserved compiler flag and cannot be defined from the command line",
      std::string(name));
}

void DefineSet::set(const std::string& name, const std::string& value) {
  // index_ holds positions in items_. They stay right because entries are only appended, never
  // removed or reordered. emplace leaves an existing entry alone, so setting a=1, b=2, a=3 changes
  // slot 0 and lists a=3, b=2.
  auto [it, added] = index_.emplace(name, items_.size());
  if (added) {
    items_.emplace_back(name, value);
  } else {
    items_[it->second].second = value;
  }
}

void DefineSet::setDefault(const std::string& name, const std::string& value) {
  if (index_.count(name) == 0) set(name, value);
}

const std::string* DefineSet::find(const std::string& name) const {
  auto it = index_.find(name);
  // The pointer leads into items_, and adding a new name may reallocate that vector. Use or copy
  // the value before the next set.
  return it == index_.end() ? nullptr : &items_[it->second].second;
}

std::vector<std::string> DefineSet::entries() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& [name, value] : items_) out.push_back(name + "=" + value);
  return out;
}

// Uses set rather than setDefault, so running it after the arguments would overwrite a dce chosen
// by the build.
void addCompilerDefines(DefineSet& defines) {
  defines.set("haxe", "4.2.5");
  // The version as one decimal number: in 4.2.5 the 2 becomes .2 and the 5 becomes .005, giving
  // 4.205.
  defines.set("haxe_ver", "4.205");
  defines.set("haxe3", "1");
  defines.set("haxe4", "1");
  defines.set("dce", "std");
  defines.set("source_header", "Generated by Haxe 4.2.5");
}

// Needs a set that already holds dce, because the value is dereferenced without a null test. The
// row's names go in before the checks, so after a throw the set is left partly filled.
void addTargetDefines(Target target, double swfVersion, DefineSet& defines) {
  for (const TargetDefine& d : rowOf(target).defines) {
    if (d.always) {
      defines.set(d.name, d.value);
    } else {
      defines.setDefault(d.name, d.value);
    }
  }
  // The row came from Cpp or Java, so these two lines add the name that tells the borrowing target
  // apart from the row's owner.
  if (target == Target::Cppia) defines.setDefault("cppia", "1");
  if (target == Target::Jvm) defines.setDefault("jvm", "1");

  // This reference points into the set's storage and is used only before the next name is added,
  // which could move it.
  const std::string& dce = *defines.find("dce");
  if (dce != "std" && dce != "full" && dce != "no") {
    throw zorvik::Error(zorvik::format("Unknown DCE mode {}", dce));
  }
  int64_t number = 0;
  switch (target) {
    case Target::Js:
      // The row has just supplied js_es if the build did not, so find cannot return null; the same
      // holds for java_ver and net_ver below. Text that is no number is refused along with values
      // below 3 and 4 itself.
      if (!parseHaxeInt(*defines.find("js_es"), number) || number < 3 || number == 4) {
        throw zorvik::Error("Invalid -D js-es value");
      }
      // 3 passes without this name, while 5, 6 and later get it.
      if (number >= 5) defines.set("js_es5", "1");
      break;
    case Target::Swf:
      for (const auto& [version, name] : kFlashVersions) {
        // Thresholds add up: version 10 defines flash9 and flash10, and 10.2 also adds flash10_1
        // and flash10_2.
        if (swfVersion >= version) defines.set(name, "1");
      }
      break;
    case Target::Java:
    case Target::Jvm:
      // Unlike js_es, an unreadable number is no error here; the numbered names are just left out.
      if (parseHaxeInt(*defines.find("java_ver"), number)) {
        // Counts from 0, so the default 7 gives the eight names java0 to java7. The cap bounds the
        // loop for a huge java_ver, and a negative one defines nothing.
        for (int64_t n = 0; n <= std::min(number, kMaxJavaVersion); ++n) {
          defines.set("java" + std::to_string(n), "1");
        }
      }
      break;
    case Target::Cs:
      if (parseHaxeInt(*defines.find("net_ver"), number)) {
        for (int v : kNetVersions) {
          // A net_ver of 35 gives NET_20, NET_21, NET_30 and NET_35; the default 20 gives NET_20
          // alone.
          if (v <= number) defines.set("NET_" + std::to_string(v), "1");
        }
      }
      break;
    default: break;
  }
}

// Only names the library; nothing is loaded or defined here. Java and Jvm share one, and null
// means the target asks for none.
const char* targetLibrary(Target target) {
  switch (target) {
    case Target::Java:
    case Target::Jvm: return "hxjava";
    case Target::Cs: return "hxcs";
    default: return nullptr;
  }
}

}  // namespace ondrel::hxml
