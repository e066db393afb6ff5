#pragma once
// What haxe 4.2.5 knows about its own command line: which switches take an argument, which
// select a target, which names it defines by itself and with which values. A build file's
// defines are computed from these tables (hxml_build.h); every value here was read back from
// haxe with haxe.macro.Context.getDefines().

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ondrel::hxml {

enum class Target { Cross, Js, Hl, Cpp, Cppia, Interp, Neko, Php, Python, Lua, Swf, Java, Jvm, Cs };

/// What a switch does to the define set.
enum class SwitchAction {
  Ignore,         // no define (a class path, an output name, a flag such as --no-output)
  Target,         // selects `target`
  Define,         // -D NAME[=VALUE]
  Debug,          // defines debug
  Dce,            // dce=MODE, checked at once
  FlagDefine,     // defines `flag` (--no-traces: no_traces, ...)
  SwfVersion,     // the Flash version, which decides the flashN names
  Library,        // a haxelib library
  Macro,          // --macro: code that may define more names
  Cwd,            // -C: the directory later files and libraries are found from
  HaxelibGlobal,  // libraries only from the global repository
  Run,            // --run MODULE: the interpreter; every later argument belongs to the program
  RunNeko,        // -x: the interpreter, as --run without its program arguments
  Next,           // ends a build
  Each,           // what came before belongs to every build
};

struct SwitchInfo {
  SwitchAction action;
  bool takesArgument;
  Target target = Target::Cross;  // for SwitchAction::Target
  const char* flag = nullptr;     // for SwitchAction::FlagDefine
};

/// The switch `name` ("--js", "-js", "-D", ...) as haxe 4.2.5 reads it, or nullptr for an
/// argument that is no switch haxe knows.
const SwitchInfo* findSwitch(std::string_view name);

/// The name of a define as conditions look it up: haxe defines NAME with every '-' read as
/// '_' beside NAME itself, and a condition can only name the second.
std::string conditionName(std::string_view name);

/// True when haxe refuses `-D name` ("is a reserved compiler flag", also every `target.*`).
/// `name` is taken as written, before '-' is read as '_'.
bool isReservedFlag(std::string_view name);

/// The message haxe gives for a reserved name.
std::string reservedFlagMessage(std::string_view name);

/// A build's defines in the order they were first set, by condition name.
class DefineSet {
 public:
  /// Sets `name` (a condition name) to `value`, keeping its first place.
  void set(const std::string& name, const std::string& value);
  /// Sets `name` only when it is not defined yet.
  void setDefault(const std::string& name, const std::string& value);
  /// The value of `name`, or nullptr.
  const std::string* find(const std::string& name) const;
  /// "NAME=VALUE" for every name, in order.
  std::vector<std::string> entries() const;

 private:
  std::vector<std::pair<std::string, std::string>> items_;
  std::unordered_map<std::string, size_t> index_;
};

/// The names every build has before its arguments are read (haxe, haxe_ver, dce, ...);
/// not `true`, which every define table has anyway.
void addCompilerDefines(DefineSet& defines);

/// Adds the names `target` defines after the arguments have been read, with haxe's rules
/// for the values a build may set itself (js_es, java_ver, the Flash version...). Throws
/// zorvik::Error with haxe's message (without a position) for a value haxe refuses.
void addTargetDefines(Target target, double swfVersion, DefineSet& defines);

/// The haxelib library a target needs (hxjava, hxcs), or nullptr.
const char* targetLibrary(Target target);

/// The Flash version haxe builds for when --swf-version is not given.
inline constexpr double kDefaultSwfVersion = 10;

}  // namespace ondrel::hxml
