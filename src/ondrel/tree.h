#pragma once
// Directory runs: every Haxe file below an input directory preprocessed into the same
// relative path below an output directory, in parallel.

#include <string>
#include <vector>

#include "ondrel/cmd.h"
#include "ondrel/condition/defines.h"

namespace ondrel {

/// One thing found below the input directory: a Haxe file to preprocess, or a directory
/// that could not be read (its `error` set).
struct TreeEntry {
  std::string relativePath;  // from the input directory, '/'-separated, no leading "./"
  std::string error;         // why the directory could not be listed; empty for a file
};

/// Every `*.hx` file below `root` (symbolic links to files included), sorted by relative path,
/// with the directories that could not be read among them. A symbolic link to a directory
/// is followed only when it leads to a directory inside the tree that is not one of its own
/// ancestors, so the walk never leaves the tree and never loops. Throws zorvik::IoError
/// when `root` itself cannot be read.
std::vector<TreeEntry> findHaxeFiles(const std::string& root);

/// Throws zorvik::IoError, before anything is created, when `outDir` is `inDir` or lies
/// inside it (links resolved, `outDir` need not exist) or names something that is no directory.
void checkTreeOutput(const std::string& inDir, const std::string& outDir);

/// Preprocesses every Haxe file below `inDir` into `outDir` (created with its parents) with
/// `defines`, one table for all files, on up to `threads` threads (0: one per processor).
/// Writes one line per failed file (or unreadable directory) to `console.out`, in the order
/// of the relative paths, in the form a single-file run uses. Returns the exit code: 0 when every file succeeded, 1 otherwise.
/// Throws zorvik::IoError when the output is refused (see checkTreeOutput) or the input
/// directory cannot be read.
int preprocessTree(const std::string& inDir, const std::string& outDir,
                   const SharedDefines& defines, Console console, unsigned threads = 0);

}  // namespace ondrel
