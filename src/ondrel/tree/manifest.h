#pragma once
// The record a directory run keeps in its output folder of the files it wrote there, so that
// a later run can remove the outputs whose inputs are gone without touching anyone else's.
//
// The file is text, one line each, line feeds only:
//
//   ondrel manifest 1
//   SIZE HASH PATH        one per output, sorted by PATH, each PATH once
//   end COUNT
//
// SIZE is decimal, HASH 16 lower-case hex digits (ContentHash), PATH relative to the output
// folder with '/' between its parts; a backslash, control byte or DEL in it is written
// \xHH. A file that reads otherwise in any way is refused whole.

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel {

/// The names ondrel keeps in an output folder of a directory run.
inline constexpr char kManifestName[] = ".ondrel-manifest";
inline constexpr char kLockName[] = ".ondrel-lock";

struct ManifestEntry {
  std::string path;   // relative to the output folder, '/'-separated
  uint64_t size = 0;  // the file's size when ondrel wrote it
  uint64_t hash = 0;  // ContentHash of its bytes then
  bool operator==(const ManifestEntry& o) const {
    return path == o.path && size == o.size && hash == o.hash;
  }
};

/// True when `path` can name an output below the folder: relative, parts that are neither
/// empty, "." nor "..", no NUL, a name ending in ".hx", and not one of ondrel's own files. On
/// Windows a part may hold no backslash or colon either.
bool isOutputPath(const std::string& path);

/// The manifest's text for `entries`, which must be sorted by path, each once.
std::string formatManifest(const std::vector<ManifestEntry>& entries);

/// The entries of a manifest's text. Throws zorvik::IoError naming `name` when the text is
/// no ondrel manifest, or when any line is malformed, out of order, repeated or names a path
/// that isOutputPath refuses.
std::vector<ManifestEntry> parseManifest(const std::string& text, const std::string& name);

}  // namespace ondrel
