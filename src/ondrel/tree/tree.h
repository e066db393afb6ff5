#pragma once
// Directory runs: every Haxe file below an input directory preprocessed into the same
// relative path below an output directory, in parallel.

#include <cstdio>
#include <string>
#include <vector>

#include "ondrel/condition/defines.h"
#include "zorvik/error.h"

namespace ondrel {

/// The refusal of a directory run whose standard output is one of its input files: its
/// report must go elsewhere.
class StandardOutputIsInput : public zorvik::IoError {
 public:
  using IoError::IoError;
};

/// Preprocesses every Haxe file below `inDir` (see listHaxeFiles) into `outDir` (created with
/// its parents) with `defines`, on up to `threads` threads (0: one per processor). Writes one
/// line per failed file (or unreadable directory) to `report`, in the order of the
/// relative paths, in the form a single-file run uses. Returns the exit code: 0 when every file
/// succeeded, 1 otherwise. Throws zorvik::IoError, before any file is written, when the input
/// directory cannot be read, or when the output names something that is no directory, is the
/// input directory, lies inside the input tree or holds it (by identity: however it is
/// spelled or mounted); StandardOutputIsInput when standard output is an input file.
int preprocessTree(const std::string& inDir, const std::string& outDir,
                   const SharedDefines& defines, std::FILE* report, unsigned threads = 0);

}  // namespace ondrel
