#pragma once
// Where the running executable lives; the grammar tables are found relative to it.

#include <string>

namespace zorvik {

/// The full path of the running executable, symbolic links resolved, with every backslash
/// turned into a forward slash; of any length. Throws IoError when the system cannot tell.
std::string getExecFilePath();

/// The directory part of getExecFilePath(), up to and including its last separator,
/// with surrounding white space removed ("/usr/bin/", "C:/tools/").
std::string getExecPath();

/// The directory part of `path` as getExecPath() takes it; empty when `path` has no '/'.
std::string directoryOf(const std::string& path);

}  // namespace zorvik
