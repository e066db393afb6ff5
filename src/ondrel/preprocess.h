#pragma once
// The fronts of the preprocessor over files and streams; preprocessString (lib.h) is the
// one over a text in memory.

#include <string>

#include "ondrel/condition/defines.h"
#include "ondrel/platform/stream.h"

namespace ondrel {

class ContentHash;

/// Preprocesses `inFile` (standard input when empty) into `outFile` (standard output when
/// empty) with `defines`. Throws a PreprocessException for an error in the input, leaving
/// the output created but unflushed; zorvik::IoError for a file that cannot be opened, read,
/// created or written, and before creating anything when both are the same file (an output
/// that leads to it through a link or /dev/stdout included). Returns true when `outFile`
/// already held exactly the output and was left untouched. With `hash`, the output's bytes
/// are hashed into it.
bool preprocessFile(const std::string& inFile, const std::string& outFile,
                    const SharedDefines& defines, ContentHash* hash = nullptr);

/// Preprocesses `input` into `output` with `defines` and flushes it, for a caller that opened
/// both and commits the output; throws as preprocessFile does.
void preprocessStreams(InputStream& input, OutputStream& output, const SharedDefines& defines);

}  // namespace ondrel
