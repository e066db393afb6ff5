#include "ondrel/buildfiles/hxml_build.h"

#include <cstdlib>

#include "ondrel/buildfiles/haxelib_repo.h"
#include "ondrel/buildfiles/hxml_targets.h"
#include "ondrel/platform/platform.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/text.h"
#include "zorvik/toplevel.h"

namespace ondrel::hxml {

namespace {

// haxe takes off one pair of quotes that wraps the whole argument, and nothing else.
std::string_view unquote(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// An argument of the whole build, after includes: where it stands, and whether the switch
// before it took it as its value (so that a value "--next" or "x.hxml" is only a value).
struct Argument {
  std::string text;
  size_t file;  // index into Reading::files
  size_t line;
  bool isValue = false;
};

// A bare `NAME.hxml` argument names a build file to read in its place (haxe: case matters).
bool isInclude(const std::string& text) {
  return !text.empty() && text[0] != '-' && text.size() > 5 &&
         text.compare(text.size() - 5, 5, ".hxml") == 0;
}

// `dir` (as -C gives it) applied to `path`, as the process's directory would be.
std::string resolveFrom(const std::string& dir, const std::string& path) {
  if (dir.empty() || platform::rootLength(platform::genericPath(path)) > 0) return path;
  return dir.back() == '/' || dir.back() == '\\' ? dir + path : dir + "/" + path;
}

// A switch and its value, also in haxe's `--switch=value` form.
struct SwitchUse {
  const SwitchInfo* info = nullptr;
  std::string name;
  std::string glued;  // the value after '=' in the glued form
  bool isGlued = false;
};

SwitchUse switchOf(const std::string& text) {
  SwitchUse use;
  if (text.empty() || text[0] != '-') return use;
  if ((use.info = findSwitch(text)) != nullptr) {
    use.name = text;
    return use;
  }
  size_t eq = text.find('=');
  if (eq == std::string::npos) return use;
  const SwitchInfo* info = findSwitch(std::string_view(text).substr(0, eq));
  if (info == nullptr || !info->takesArgument) return use;
  use.info = info;
  use.name = text.substr(0, eq);
  use.glued = text.substr(eq + 1);
  use.isGlued = true;
  return use;
}

class Reading {
 public:
  Reading(DefineFileReader& reader, std::FILE* warnings) : reader_(reader), warnings_(warnings) {}

  std::vector<std::string> run(const std::string& path, size_t build) {
    expand(path);
    std::vector<size_t> chosen = chooseBuild(path, build);
    return evaluate(chosen);
  }

 private:
  struct Frame {
    std::vector<FileArgument> args;
    size_t next = 0;
    size_t file;
    platform::FileIdentity identity;  // for finding a file that includes itself, by any name
  };

  std::string at(size_t file, size_t line) const {
    return line == 0 ? files_[file] : zorvik::format("{}:{}", files_[file], line);
  }
  std::string at(const Argument& a) const { return at(a.file, a.line); }

  // --- reading every file in its place --------------------------------------------------

  void open(const std::string& path, const Argument* from) {
    std::string text = reader_.read(path);
    platform::FileIdentity identity;  // stays zero when the system cannot tell
    platform::identityOfPath(path, identity);
    for (size_t i = 0; i < frames_.size(); ++i) {
      if (frames_[i].identity != identity || identity == platform::FileIdentity{}) continue;
      std::string chain;
      for (size_t j = i; j < frames_.size(); ++j) chain += files_[frames_[j].file] + " -> ";
      throw zorvik::Error(
          zorvik::format("{}: the build file includes itself: {}{}", at(*from), chain, path));
    }
    files_.push_back(path);
    frames_.push_back({splitBuildFile(text), 0, files_.size() - 1, identity});
  }

  bool nextArgument(Argument& out) {
    while (!frames_.empty()) {
      Frame& top = frames_.back();
      if (top.next < top.args.size()) {
        FileArgument& a = top.args[top.next++];
        out = {std::move(a.text), top.file, a.line, false};
        return true;
      }
      frames_.pop_back();
    }
    return false;
  }

  // All arguments of the file, includes read in their place, each switch's value marked.
  void expand(const std::string& path) {
    files_.push_back(path);  // the name for messages about the top file itself
    Argument top{path, 0, 0};
    open(path, &top);
    std::string cwd;
    Argument a;
    while (nextArgument(a)) {
      if (isInclude(a.text)) {
        try {
          open(resolveFrom(cwd, a.text), &a);
        } catch (const zorvik::IoError& e) {
          throw zorvik::IoError(zorvik::format("{}: {}", at(a), e.what()));
        }
        continue;
      }
      SwitchUse use = switchOf(a.text);
      if (use.info == nullptr || !use.info->takesArgument) {
        args_.push_back(std::move(a));
        continue;
      }
      Argument value;
      if (use.isGlued) {
        value = {use.glued, a.file, a.line, true};
        a.text = use.name;
      } else if (!nextArgument(value)) {
        throw zorvik::Error(zorvik::format("{}: {} needs an argument", at(a), a.text));
      }
      value.isValue = true;
      if (use.info->action == SwitchAction::Cwd) cwd = resolveFrom(cwd, value.text);
      args_.push_back(std::move(a));
      args_.push_back(std::move(value));
      if (use.info->action == SwitchAction::Run) {  // the rest belongs to the program run
        while (nextArgument(value)) {
          value.isValue = true;
          args_.push_back(std::move(value));
        }
      }
    }
  }

  // --- the builds ---------------------------------------------------------------------------

  bool is(const Argument& a, SwitchAction action) const {
    if (a.isValue) return false;
    const SwitchInfo* info = findSwitch(a.text);
    return info != nullptr && info->action == action;
  }

  // The arguments of build `build`: what stood before an --each, then its own.
  std::vector<size_t> chooseBuild(const std::string& path, size_t build) const {
    size_t count = 1;
    for (const Argument& a : args_) count += is(a, SwitchAction::Next) ? 1 : 0;
    if (build == 0 && count > 1) {
      throw zorvik::Error(zorvik::format(
          "{} holds {} builds (separated by --next); pick one with /d:@{}#N, N from 1 to {}", path,
          count, path, count));
    }
    if (build > count) {
      throw zorvik::Error(zorvik::format("{} holds {} build{}; there is no build {}", path, count,
                                         count == 1 ? "" : "s", build));
    }
    if (build == 0) build = 1;
    std::vector<size_t> each, own;
    size_t current = 1;
    for (size_t i = 0; i < args_.size(); ++i) {
      if (is(args_[i], SwitchAction::Each)) {
        each.insert(each.end(), own.begin(), own.end());
        own.clear();
      } else if (is(args_[i], SwitchAction::Next)) {
        if (current++ == build) break;
        own.clear();
      } else {
        own.push_back(i);
      }
    }
    each.insert(each.end(), own.begin(), own.end());
    return each;
  }

  // --- the defines of one build -------------------------------------------------------------

  void define(const std::string& entry, const Argument& where) {
    size_t eq = entry.find('=');
    std::string name = entry.substr(0, eq);
    if (name.empty()) return;  // haxe takes it, but no condition can name it
    if (isReservedFlag(name)) {
      throw zorvik::Error(zorvik::format("{}: {}", at(where), reservedFlagMessage(name)));
    }
    defines_.set(conditionName(name), eq == std::string::npos ? "1" : entry.substr(eq + 1));
  }

  void warnMacro(const Argument& where, const std::string& code) {
    if (warnings_ == nullptr) return;
    std::string line = zorvik::format(
        "{}: warning: --macro {} may define more names; give its defines with /d:", at(where),
        code);
    line += zorvik::kLineEnd;
    std::fwrite(line.data(), 1, line.size(), warnings_);
    std::fflush(warnings_);
  }

  // Applies the switches of `args`. A library's own arguments (`fromLibrary`) name no more
  // libraries: haxelib has already followed the dependencies, and haxe only defines the name.
  void apply(const std::vector<Argument>& args, const std::vector<size_t>& order,
             bool fromLibrary) {
    for (size_t k = 0; k < order.size(); ++k) {
      const Argument& a = args[order[k]];
      if (a.isValue) continue;
      const SwitchInfo* info = findSwitch(a.text);
      if (info == nullptr) continue;  // a class to build, or a switch of no interest
      const Argument* value = nullptr;
      if (info->takesArgument) {
        if (k + 1 >= order.size()) continue;  // only a library's last line can lack it
        value = &args[order[++k]];
      }
      switch (info->action) {
        case SwitchAction::Target:
        case SwitchAction::Run:
        case SwitchAction::RunNeko:
          if (hasTarget_) throw zorvik::Error(zorvik::format("{}: Multiple targets", at(a)));
          hasTarget_ = true;
          target_ = info->action == SwitchAction::Target ? info->target : Target::Interp;
          break;
        case SwitchAction::Define: define(value->text, *value); break;
        case SwitchAction::Debug: defines_.set("debug", "1"); break;
        case SwitchAction::Dce:
          if (value->text != "std" && value->text != "full" && value->text != "no") {
            throw zorvik::Error(
                zorvik::format("{}: Invalid DCE mode, expected std | full | no", at(*value)));
          }
          defines_.set("dce", value->text);
          break;
        case SwitchAction::FlagDefine: defines_.set(info->flag, "1"); break;
        case SwitchAction::SwfVersion: {
          char* end = nullptr;
          double v = std::strtod(value->text.c_str(), &end);
          if (value->text.empty() || end != value->text.c_str() + value->text.size()) {
            throw zorvik::Error(
                zorvik::format("{}: wrong argument '{}'; option '{}' expects a float", at(*value),
                               value->text, a.text));
          }
          swfVersion_ = v;
          break;
        }
        case SwitchAction::Library: {
          defines_.set(conditionName(value->text), "1");
          if (fromLibrary) break;
          size_t colon = value->text.find(':');
          LibraryRequest request{value->text.substr(0, colon), "", at(*value), false};
          if (colon != std::string::npos) {
            request.version = value->text.substr(colon + 1);
            if (request.version.empty()) request.name.clear();  // refused as invalid
          }
          libraries_.push_back(std::move(request));
          break;
        }
        case SwitchAction::Macro: warnMacro(a, value->text); break;
        case SwitchAction::Cwd: cwd_ = resolveFrom(cwd_, value->text); break;
        case SwitchAction::HaxelibGlobal: global_ = true; break;
        case SwitchAction::Next:
        case SwitchAction::Each:
        case SwitchAction::Ignore: break;
      }
    }
  }

  // The arguments haxe reads from haxelib's lines: a line starting with '-' is a switch and,
  // after its first blank, its argument, quotes and all; any other line is a class path.
  std::vector<Argument> libraryArguments(const std::vector<LibraryLine>& lines) {
    std::vector<Argument> out;
    for (const LibraryLine& l : lines) {
      if (l.text.empty() || l.text[0] != '-') continue;
      size_t file = files_.size();
      files_.push_back(l.file.empty() ? "haxelib" : l.file);
      size_t blank = l.text.find(' ');
      SwitchUse use = switchOf(blank == std::string::npos ? l.text : l.text.substr(0, blank));
      if (use.isGlued) {
        out.push_back({use.name, file, l.line});
        out.push_back({use.glued, file, l.line});
      } else if (blank == std::string::npos) {
        out.push_back({l.text, file, l.line});
      } else {
        out.push_back({l.text.substr(0, blank), file, l.line});
        out.push_back({zorvik::trim(std::string_view(l.text).substr(blank + 1)), file, l.line});
      }
    }
    return out;
  }

  std::vector<std::string> evaluate(const std::vector<size_t>& chosen) {
    addCompilerDefines(defines_);
    apply(args_, chosen, false);
    if (const char* library = targetLibrary(target_)) {
      libraries_.push_back({library, "", "", true});
    }
    ReadFile read = [this](const std::string& path) { return reader_.read(path); };
    std::vector<Argument> fromLibraries =
        libraryArguments(resolveLibraries(libraries_, cwd_, global_, read));
    std::vector<size_t> all(fromLibraries.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    apply(fromLibraries, all, true);
    try {
      addTargetDefines(target_, swfVersion_, defines_);
    } catch (const zorvik::Error& e) {
      throw zorvik::Error(zorvik::format("{}: {}", files_[0], e.what()));
    }
    return defines_.entries();
  }

  DefineFileReader& reader_;
  std::FILE* warnings_;
  std::vector<std::string> files_;  // names for messages; [0] the build file itself
  std::vector<Frame> frames_;       // the files being read, the innermost last
  std::vector<Argument> args_;      // every argument of the file, includes read

  DefineSet defines_;
  Target target_ = Target::Cross;
  bool hasTarget_ = false;
  double swfVersion_ = kDefaultSwfVersion;
  std::string cwd_;
  bool global_ = false;
  std::vector<LibraryRequest> libraries_;
};

}  // namespace

std::vector<FileArgument> splitBuildFile(std::string_view text) {
  std::vector<FileArgument> args;
  size_t line = 0;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string trimmedLine = zorvik::trim(text.substr(0, end));
    std::string_view current = trimmedLine;
    size_t skip = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && skip < text.size() &&
        text[skip] == '\n') {
      ++skip;  // one line for a carriage return and line feed
    }
    text.remove_prefix(skip);
    ++line;
    if (current.empty() || current.front() == '#') continue;
    size_t blank = current.find(' ');
    if (current.front() == '-' && blank != std::string_view::npos) {
      args.push_back({std::string(current.substr(0, blank)), line});
      args.push_back({std::string(unquote(zorvik::trim(current.substr(blank + 1)))), line});
    } else {
      args.push_back({std::string(unquote(current)), line});
    }
  }
  return args;
}

std::vector<std::string> readBuildFileDefines(const std::string& path, size_t build,
                                              DefineFileReader& reader, std::FILE* warnings) {
  return Reading(reader, warnings).run(path, build);
}

}  // namespace ondrel::hxml
