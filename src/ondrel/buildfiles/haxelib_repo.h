#pragma once
// haxelib libraries as `haxelib path` finds them in its repositories on disk, without ever
// asking the network: the repository, each library's version, its dependencies and its
// extra arguments (extraParams.hxml).

#include <functional>
#include <string>
#include <vector>

namespace ondrel::hxml {

/// A library a build asks for.
struct LibraryRequest {
  std::string name;
  std::string version;    // empty: the library's current version
  std::string origin;     // "FILE:LINE" of the switch that asked, for messages
  bool optional = false;  // leave it out quietly when it is not installed
};

/// One line that haxelib hands haxe for the libraries: an argument line (`-D NAME=VERSION`,
/// or a line of extraParams.hxml), with where it comes from.
struct LibraryLine {
  std::string text;
  std::string file;  // the extraParams.hxml it comes from; empty for haxelib's own lines
  size_t line = 0;
};

/// Reads a whole file, within the limits of a run (see DefineFileReader).
using ReadFile = std::function<std::string(const std::string& path)>;

/// The repository haxelib uses from the directory `cwd` ("" for the current one): the
/// nearest `.haxelib` directory in `cwd` or above it, else (and always with `global`) the
/// global one: $HAXELIB_PATH, else the path in ~/.haxelib, else the path in /etc/.haxelib.
/// Empty when there is none. `searched` receives what was looked at, for messages.
std::string findRepository(const std::string& cwd, bool global, const ReadFile& readFile,
                           std::string& searched);

/// The lines haxelib gives for `requests` and their dependencies, in its order: for each
/// library its extraParams.hxml lines (trimmed, without blank and '#' lines) and then
/// `-D NAME=VERSION`, followed by its dependencies. A library in development (`.dev`) is
/// used whatever version is asked. Throws zorvik::Error starting with the request's origin
/// for a library that is not installed (naming the repository searched), an invalid
/// request, two versions of one library, or an unreadable haxelib.json.
std::vector<LibraryLine> resolveLibraries(const std::vector<LibraryRequest>& requests,
                                          const std::string& cwd, bool global,
                                          const ReadFile& readFile);

/// What haxelib.json tells of a library.
struct LibraryInfo {
  std::string version;                                            // "" when it names none
  std::vector<std::pair<std::string, std::string>> dependencies;  // name, version or ""
};

/// The "version" string and the "dependencies" of a haxelib.json text; other keys are
/// skipped however deep they nest, without recursion. Throws zorvik::Error for text that
/// is no JSON object.
LibraryInfo parseHaxelibJson(const std::string& text);

}  // namespace ondrel::hxml
