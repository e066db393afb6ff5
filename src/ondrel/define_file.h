#pragma once
// Defines read from a file (`/d:@FILE`): a Haxe build file (.hxml) or a plain list.

#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

/// The define entries ("NAME" or "NAME=VALUE", in file order) of a Haxe build file's text:
/// every `-D X`, `--define X`, `-D=X` and `--define=X`, read as haxe reads the file: each
/// line (ended by a line feed or a carriage return) trimmed, blank lines and lines starting with '#' skipped, a line starting with '-'
/// split at its first blank into the switch and its argument, an argument wrapped whole in
/// "…" or '…' unwrapped (nothing else is unescaped), and a switch's argument free to stand
/// on a later line. Entries with an empty name are left out. Never throws for any text.
std::vector<std::string> parseHxmlDefines(std::string_view text);

/// The entries of a plain list: one NAME or NAME=VALUE per line, trimmed; blank lines and
/// lines starting with '#' skipped. Never throws for any text.
std::vector<std::string> parseDefineList(std::string_view text);

/// The entries of the file at `path`: parseHxmlDefines for a name ending in ".hxml" (any
/// case), parseDefineList otherwise. Throws zorvik::IoError naming the file when it is
/// missing, unreadable, a directory or larger than 64 MB.
std::vector<std::string> readDefineFile(const std::string& path);

/// `defines` with every entry "@FILE" replaced, in place, by the entries of FILE (the name
/// trimmed), so that later entries still win. Throws as readDefineFile.
std::vector<std::string> expandDefineFiles(const std::vector<std::string>& defines);

}  // namespace ondrel
