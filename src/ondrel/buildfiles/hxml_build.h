#pragma once
// A Haxe build file (.hxml) read as haxe 4.2.5 reads it, down to the defines it gives one of
// its builds: the target's own names, the switches that set names, included build files,
// --next and --each, and haxelib libraries (haxelib_repo.h).

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ondrel/buildfiles/define_file.h"

namespace ondrel::hxml {

/// One argument of a build file and the line it stands on.
struct FileArgument {
  std::string text;
  size_t line;
};

/// The arguments of a build file's text as haxe splits them: each line (ended by a line
/// feed or a carriage return) trimmed, blank lines and lines starting with '#' skipped, a
/// line starting with '-' split at its first blank into the switch and its argument, and an
/// argument wrapped whole in "…" or '…' unwrapped (nothing else is unescaped). Never throws.
std::vector<FileArgument> splitBuildFile(std::string_view text);

/// The define entries ("NAME=VALUE", by the names conditions use) that haxe has for build
/// `build` (1-based; 0 when none was picked) of the build file at `path`: the compiler's and
/// the target's names (a build without a target is haxe's "cross" one), every switch that
/// defines a name, included build files (a bare `*.hxml` argument, found from the current
/// directory as -C/--cwd leaves it), and the libraries of -lib/-L with their extra
/// arguments. Writes one warning line to `warnings` for each --macro of the build. Files
/// are read through `reader`. Throws zorvik::IoError for a file that cannot be read and
/// zorvik::Error, naming the file and line, for a build haxe refuses (a reserved name, two
/// targets, a missing argument...), a file that includes itself (with the chain), a file
/// of several builds without `build` or with too large a one, and a library not found.
std::vector<std::string> readBuildFileDefines(const std::string& path, size_t build,
                                              DefineFileReader& reader, std::FILE* warnings);

}  // namespace ondrel::hxml
