#pragma once
// The messages of failed file operations, each family built by one function here, and the
// reasons the platform layer gives for what the system has no words of its own, the same on
// every system. A message names its file in single quotes, through escapeControls, so that
// it stays one line whatever the name holds; callers pass names as they are.

#include <cstdint>
#include <string>
#include <string_view>

#include "zorvik/error.h"

namespace zorvik {

// Reasons, written as strerror writes its own: capitalised, no full stop.
inline constexpr char kIsSymbolicLink[] = "Is a symbolic link";
inline constexpr char kNotRegularFile[] = "Not a regular file";
inline constexpr char kNotDirectory[] = "Not a directory";
inline constexpr char kNameTooLong[] = "File name too long";
inline constexpr char kChangedWhileRead[] = "Changed while the run read it";
inline constexpr char kShrankWhileRead[] = "The file shrank while it was read";
inline constexpr char kLockKeepsBeingReplaced[] = "The lock file keeps being replaced";
inline constexpr char kUnnamedFilesUnsupported[] = "Unnamed files are not supported";
/// "Larger than LIMIT bytes".
std::string largerThan(uint64_t limit);
/// "System error CODE": for a system error that has no text.
std::string systemError(uint64_t code);

// Files and streams.
/// "Cannot open input file 'PATH': REASON".
IoError cannotOpenInputFile(std::string_view path, std::string_view reason);
/// "Cannot create output file 'PATH': REASON".
IoError cannotCreateOutputFile(std::string_view path, std::string_view reason);
/// "Cannot replace output file 'PATH': REASON": the finished output could not take its place.
IoError cannotReplaceOutputFile(std::string_view path, std::string_view reason);
/// "Cannot read 'NAME': REASON", for an open stream or file.
IoError cannotRead(std::string_view name, std::string_view reason);
/// "Cannot write to 'NAME': REASON".
IoError cannotWriteTo(std::string_view name, std::string_view reason);
/// "Cannot close 'NAME': REASON".
IoError cannotClose(std::string_view name, std::string_view reason);
/// "Cannot open file 'PATH': REASON", for a file read whole (readWholeFile).
IoError cannotOpenFile(std::string_view path, std::string_view reason);
/// "Cannot read file 'PATH': REASON", likewise.
IoError cannotReadFile(std::string_view path, std::string_view reason);

// Directories.
/// "Cannot open directory 'PATH': REASON".
IoError cannotOpenDirectory(std::string_view path, std::string_view reason);
/// "Cannot read directory 'PATH': REASON".
IoError cannotReadDirectory(std::string_view path, std::string_view reason);
/// "Cannot create directory 'PATH': REASON".
IoError cannotCreateDirectory(std::string_view path, std::string_view reason);

// A directory run's output folder: its lock, its manifest, the outputs it removes.
/// "Cannot lock the output directory with 'LOCK': REASON".
IoError cannotLockOutputDirectory(std::string_view lockPath, std::string_view reason);
/// "Output directory 'PATH' is in use by another ondrel run; nothing was written".
IoError outputDirectoryInUse(std::string_view path);
/// "Cannot read the manifest 'PATH': REASON; nothing was written or removed".
IoError cannotReadManifest(std::string_view path, std::string_view reason);
/// "Cannot write the manifest 'PATH': REASON".
IoError cannotWriteManifest(std::string_view path, std::string_view reason);
/// "'PATH' is no ondrel manifest; nothing was written or removed (remove it to let ondrel
/// start a new one)".
IoError notAManifest(std::string_view path);
/// "Damaged manifest 'PATH', line LINE: WHAT; nothing was written or removed (remove it to
/// let ondrel start a new one)".
IoError damagedManifest(std::string_view path, uint64_t line, std::string_view what);
/// "Cannot remove the stale output 'PATH': REASON".
IoError cannotRemoveStaleOutput(std::string_view path, std::string_view reason);

// Inputs and outputs that a run refuses before it writes anything.
/// "Input and output are the same file 'NAME'; nothing was written".
IoError sameInputAndOutput(std::string_view name);
/// "Input 'PATH' is a directory: name an output directory with /o:, not /so".
IoError inputIsDirectory(std::string_view path);
/// "Output 'OUT' is not a directory; the input 'IN' is one".
IoError outputIsNoDirectory(std::string_view out, std::string_view in);
/// "Output directory 'OUT' is the input directory; nothing was written".
IoError outputIsInputDirectory(std::string_view out);
/// "Output directory 'OUT' lies inside the input directory 'IN'; nothing was written".
IoError outputInsideInput(std::string_view out, std::string_view in);
/// "Output directory 'OUT' holds the input directory 'IN'; nothing was written".
IoError outputHoldsInput(std::string_view out, std::string_view in);
/// "Output directory 'FOLDER' is a folder of the input 'IN'; no file was written".
IoError outputIsInputFolder(std::string_view folder, std::string_view in);

/// "Cannot find the executable's path: REASON".
IoError cannotFindExecutablePath(std::string_view reason);

}  // namespace zorvik
