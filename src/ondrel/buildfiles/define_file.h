#pragma once
// Defines read from a file (`/d:@FILE`): a Haxe build file (.hxml) or a plain list.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel {

/// Every file that a run's `/d:@FILE` switches lead to (build files, included build files,
/// haxelib's files) is read through one reader, which holds them to a size each and
/// together, so that no define file, however often it is named, exhausts the memory.
class DefineFileReader {
 public:
  static constexpr uint64_t kMaxFileBytes = uint64_t{64} << 20;
  static constexpr uint64_t kMaxTotalBytes = uint64_t{128} << 20;

  explicit DefineFileReader(uint64_t maxFileBytes = kMaxFileBytes,
                            uint64_t maxTotalBytes = kMaxTotalBytes)
      : maxFileBytes_(maxFileBytes), maxTotalBytes_(maxTotalBytes) {}

  /// The content of the file at `path`. Throws zorvik::IoError naming the file when it is
  /// missing, unreadable, a directory, larger than the limit for one file, or when it
  /// takes the files read so far beyond the limit for all of them.
  std::string read(const std::string& path);

 private:
  uint64_t maxFileBytes_;
  uint64_t maxTotalBytes_;
  uint64_t totalBytes_ = 0;
};

/// The entries of a plain list: one NAME or NAME=VALUE per line, trimmed; blank lines and
/// lines starting with '#' skipped. Never throws for any text.
std::vector<std::string> parseDefineList(std::string_view text);

/// The entries of the define file named by `name` (the text after '@', trimmed): for a
/// name ending in ".hxml" (any case), optionally followed by "#N", the defines haxe has for
/// build N of that build file (hxml_build.h), with its warnings written to `warnings`;
/// parseDefineList of the file otherwise. Throws as DefineFileReader::read, and for a build
/// file as hxml::readBuildFileDefines.
std::vector<std::string> readDefineFile(const std::string& name, DefineFileReader& reader,
                                        std::FILE* warnings = stderr);

/// `defines` with every entry "@FILE" replaced, in place, by readDefineFile(FILE), all files
/// read through one reader, so that later entries still win. Throws as readDefineFile.
std::vector<std::string> expandDefineFiles(const std::vector<std::string>& defines,
                                           std::FILE* warnings = stderr);

}  // namespace ondrel
