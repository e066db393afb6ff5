/*
 * Finds haxelib libraries on disk and yields the argument lines they add to a build.
 * resolveLibraries asks findRepository once for the repository, then works through a stack of
 * requests, onto which each library found pushes its dependencies. A map of the versions already
 * given keeps a library from being added twice. JsonReader supplies version and dependencies from
 * haxelib.json, moving a single position forward through the text. File contents come through the
 * caller's ReadFile, so the caller's limits apply to them.
 */
#include "ondrel/buildfiles/haxelib_repo.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "ondrel/platform/platform.h"
#include "pellory/utf16.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/text.h"

namespace ondrel::hxml {

namespace {

// An empty `dir` gives the bare name, which the system then takes from the current directory.
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' || dir.back() == '\\' ? dir + name : dir + "/" + name;
}

// Folders above the current one that are looked at for a local repository.
constexpr size_t kMaxDepth = 1024;

// haxelib keeps "a.b" in a folder "a,b", for library names and versions alike.
std::string folderName(std::string text) {
  // Version "1.2.3" is looked for in the folder "1,2,3".
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

bool isDirectory(const std::string& path) {
  return platform::pathKind(path) == platform::PathKind::Directory;
}

bool isFile(const std::string& path) {
  return platform::pathKind(path) == platform::PathKind::Regular;
}

// --- haxelib.json -------------------------------------------------------------------------

class JsonReader {
 public:
  // Only a reference to the text is kept, so the text must outlive the reader.
  explicit JsonReader(const std::string& text) : text_(text) {}

  // Walks the top-level members once and stops at the brace that closes the object. A "version"
  // that is no string, or "dependencies" that are no object, is skipped like any other value.
  LibraryInfo readInfo() {
    LibraryInfo info;
    expect('{');
    if (peek() == '}') return info;
    for (;;) {
      std::string key = readString();
      expect(':');
      if (key == "version" && peek() == '"') {
        info.version = readString();
      } else if (key == "dependencies" && peek() == '{') {
        readDependencies(info.dependencies);
      } else {
        skipValue();
      }
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect('}');
      return info;
    }
  }

 private:
  [[noreturn]] void fail() const {
    throw zorvik::Error(zorvik::format("not a JSON object (at byte {})", pos_));
  }

  // Skips blanks and returns the next character without taking it. '\0' stands for the end of the
  // text, which lets callers compare without a bounds check.
  char peek() {
    while (pos_ < text_.size() && zorvik::isTrimSpace(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  void expect(char c) {
    if (peek() != c) fail();
    ++pos_;
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting this bit turns 'A' to 'F' into 'a' to 'f', so one range check covers both cases.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  }

  std::string readString() {
    expect('"');
    std::string out;
    // Reads the text directly and not through peek(), which would swallow blanks inside the
    // string. At the end of the text the loop stops too, and the closing expect() then fails.
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail();
      char e = text_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          uint32_t cp = 0;
          for (int i = 0; i < 4; ++i) {
            int h = pos_ < text_.size() ? hexValue(text_[pos_++]) : -1;
            if (h < 0) fail();
            // Each digit shifts the value by four bits: "0033" gives 3 * 16 + 3 = 51, the
            // character '3'.
            cp = cp * 16 + static_cast<uint32_t>(h);
          }
          pellory::appendUtf8(out, cp);
          break;
        }
        // Covers the escaped quote, backslash and slash, which stand for themselves.
        default: out += e; break;
      }
    }
    expect('"');
    return out;
  }

  void readDependencies(std::vector<std::pair<std::string, std::string>>& out) {
    expect('{');
    if (peek() == '}') {
      ++pos_;
      return;
    }
    for (;;) {
      std::string name = readString();
      expect(':');
      std::string version;
      if (peek() == '"') {
        version = readString();
      } else {
        // A dependency whose version is no string keeps "", which asks for the current version.
        skipValue();
      }
      out.emplace_back(std::move(name), std::move(version));
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect('}');
      return;
    }
  }

  // Any value, nested as deep as it is, with a count of open brackets instead of recursion.
  void skipValue() {
    // For [1,{"a":2}] the depth goes 1, 2, 1, 0 and the loop ends after the last bracket. A plain
    // value leaves it at 0 and ends after one pass.
    size_t depth = 0;
    do {
      char c = peek();
      if (c == '"') {
        readString();
      } else if (c == '{' || c == '[') {
        ++depth;
        ++pos_;
      } else if (c == '}' || c == ']') {
        // A closing bracket at depth 0 means that the value itself is missing, as in {"a":]}.
        if (depth == 0) fail();
        --depth;
        ++pos_;
      } else if (c == ',' || c == ':') {
        if (depth == 0) fail();
        ++pos_;
      } else if (c != '\0') {
        size_t start = pos_;
        while (pos_ < text_.size() && !zorvik::isTrimSpace(text_[pos_]) &&
               std::string_view(",:{}[]\"").find(text_[pos_]) == std::string_view::npos) {
          ++pos_;
        }
        if (pos_ == start) fail();
      } else {
        fail();
      }
    } while (depth > 0);
  }

  const std::string& text_;
  size_t pos_ = 0;
};

// --- repositories -------------------------------------------------------------------------

std::string readConfigPath(const std::string& file, const ReadFile& readFile) {
  // The path may also be a directory, as a local repository has the same name; that counts as no
  // configuration.
  if (!isFile(file)) return "";
  return zorvik::trim(readFile(file));
}

std::string homeDirectory() {
#ifdef _WIN32
  const char* home = std::getenv("USERPROFILE");
#else
  const char* home = std::getenv("HOME");
#endif
  // A std::string must not be built from a null pointer, which getenv gives for an unset variable.
  return home == nullptr ? "" : home;
}

}  // namespace

LibraryInfo parseHaxelibJson(const std::string& text) { return JsonReader(text).readInfo(); }

std::string findRepository(const std::string& cwd, bool global, const ReadFile& readFile,
                           std::string& searched) {
  searched.clear();
  if (!global) {
    // Up by "..", as the system links each folder to its parent, until the root, which is
    // its own parent.
    std::string up = cwd;
    // Identity of the folder one step down, compared from the second pass on, once it has been
    // filled. From "a/b" the passes look at "a/b", "a/b/.." and "a/b/../..".
    platform::FileIdentity below;
    for (size_t depth = 0; depth < kMaxDepth; ++depth) {
      platform::FileIdentity here;
      if (platform::identityOfPath(up.empty() ? "." : up, here) != platform::PathKind::Directory ||
          (depth > 0 && here == below)) {
        break;
      }
      std::string repository = join(up, ".haxelib");
      if (isDirectory(repository)) return repository;
      below = here;
      up = join(up, "..");
    }
    searched = "no .haxelib folder in " +
               (cwd.empty() ? std::string("the current directory") : cwd) + " or above, ";
  }
  // An empty HAXELIB_PATH counts as unset.
  if (const char* env = std::getenv("HAXELIB_PATH"); env != nullptr && *env != '\0') return env;
  std::string home = homeDirectory();
  if (!home.empty()) {
    std::string configured = readConfigPath(join(home, ".haxelib"), readFile);
    if (!configured.empty()) return configured;
  }
#ifndef _WIN32
  std::string configured = readConfigPath("/etc/.haxelib", readFile);
  if (!configured.empty()) return configured;
  searched += "no HAXELIB_PATH, ~/.haxelib or /etc/.haxelib";
#else
  searched += "no HAXELIB_PATH or ~/.haxelib";
#endif
  return "";
}

std::vector<LibraryLine> resolveLibraries(const std::vector<LibraryRequest>& requests,
                                          const std::string& cwd, bool global,
                                          const ReadFile& readFile) {
  std::vector<LibraryLine> lines;
  // Returning before the search lets a build without libraries do without a repository.
  if (requests.empty()) return lines;
  std::string searched;
  std::string repository = findRepository(cwd, global, readFile, searched);

  // Depth first, in haxelib's order: a library, then its dependencies, then the next one.
  std::vector<LibraryRequest> pending(requests.rbegin(), requests.rend());
  std::unordered_map<std::string, std::string> versions;  // of the libraries already given
  while (!pending.empty()) {
    LibraryRequest request = std::move(pending.back());
    pending.pop_back();
    const std::string at = request.origin.empty() ? "" : request.origin + ": ";
    if (request.name.empty()) {
      throw zorvik::Error(
          zorvik::format("{}invalid library \"{}:{}\"", at, request.name, request.version));
    }
    // Checked for each request and not once before the loop, so that optional libraries are passed
    // over and the error can name the library and the switch that asked.
    if (repository.empty()) {
      if (request.optional) continue;
      throw zorvik::Error(zorvik::format("{}library {} not found: no haxelib repository ({})", at,
                                         request.name, searched));
    }
    std::string libraryDir = join(repository, folderName(request.name));
    std::string dir;
    std::string version = request.version;
    std::string devFile = join(libraryDir, ".dev");
    // The path in .dev wins over any version asked. The fixed version "dev" makes requests for
    // different versions of such a library agree below.
    if (isFile(devFile)) {
      dir = zorvik::trim(readFile(devFile));
      version = "dev";
    } else {
      if (version.empty()) {
        std::string current = join(libraryDir, ".current");
        if (isFile(current)) version = zorvik::trim(readFile(current));
      }
      if (!version.empty()) dir = join(libraryDir, folderName(version));
    }
    // `dir` is still empty when no version was asked and .current gives none, or when .dev is
    // blank.
    if (dir.empty() || !isDirectory(dir)) {
      if (request.optional) continue;
      std::string what =
          request.version.empty() ? request.name : request.name + " version " + request.version;
      throw zorvik::Error(
          zorvik::format("{}library {} is not installed in {}", at, what, repository));
    }
    // emplace leaves an existing entry alone and returns it. The same version again is skipped,
    // which also ends cycles such as a -> b -> a, since a library is recorded before its
    // dependencies are pushed.
    auto [same, added] = versions.emplace(request.name, version);
    if (!added) {
      if (same->second != version) {
        throw zorvik::Error(zorvik::format("{}library {} has two versions included: {} and {}", at,
                                           request.name, same->second, version));
      }
      continue;
    }

    LibraryInfo info;
    std::string json = join(dir, "haxelib.json");
    if (isFile(json)) {
      try {
        info = parseHaxelibJson(readFile(json));
      } catch (const zorvik::IoError&) {
        throw;
      } catch (const zorvik::Error& e) {
        throw zorvik::Error(zorvik::format("{}cannot read \"{}\": {}", at, json, e.what()));
      }
    }
    std::string extra = join(dir, "extraParams.hxml");
    if (isFile(extra)) {
      std::string text = readFile(extra);
      size_t lineNumber = 0;
      for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Skipped lines count as well, so the numbers match the file as an editor shows it.
        ++lineNumber;
        std::string line = zorvik::trim(std::string_view(text).substr(start, end - start));
        if (!line.empty() && line[0] != '#') lines.push_back({line, extra, lineNumber});
        start = end + 1;
      }
    }
    // The version comes from haxelib.json and not from the folder, so a library in development
    // gives its real number here and not "dev".
    lines.push_back(
        {"-D " + request.name + "=" + (info.version.empty() ? "0.0.0" : info.version), "", 0});
    // Pushed in reverse because the stack gives back the last one first: for a, b the next library
    // is a, then whatever a needs, then b.
    for (auto d = info.dependencies.rbegin(); d != info.dependencies.rend(); ++d) {
      // A dependency takes over the origin, so that errors point at the switch that led to it. It
      // is required even when the library that needs it was optional.
      pending.push_back({d->first, d->second, request.origin, false});
    }
  }
  return lines;
}

}  // namespace ondrel::hxml
