#include "zorvik/io_messages.h"

#include "zorvik/format.h"
#include "zorvik/text.h"

namespace zorvik {

namespace {

// `pattern` with the file's name escaped for {0} and `reason` for {1}.
IoError named(std::string_view pattern, std::string_view path, std::string_view reason = {}) {
  return IoError(format(pattern, escapeControls(path), reason));
}

// `pattern` with the output's name for {0} and the input's for {1}, both escaped.
IoError outputAndInput(std::string_view pattern, std::string_view out, std::string_view in) {
  return IoError(format(pattern, escapeControls(out), escapeControls(in)));
}

constexpr char kNothingWrittenOrRemoved[] = "nothing was written or removed";
constexpr char kStartANewOne[] = "(remove it to let ondrel start a new one)";

}  // namespace

std::string largerThan(uint64_t limit) { return format("Larger than {} bytes", limit); }
std::string systemError(uint64_t code) { return format("System error {}", code); }

IoError cannotOpenInputFile(std::string_view path, std::string_view reason) {
  return named("Cannot open input file '{0}': {1}", path, reason);
}
IoError cannotCreateOutputFile(std::string_view path, std::string_view reason) {
  return named("Cannot create output file '{0}': {1}", path, reason);
}
IoError cannotReplaceOutputFile(std::string_view path, std::string_view reason) {
  return named("Cannot replace output file '{0}': {1}", path, reason);
}
IoError cannotRead(std::string_view name, std::string_view reason) {
  return named("Cannot read '{0}': {1}", name, reason);
}
IoError cannotWriteTo(std::string_view name, std::string_view reason) {
  return named("Cannot write to '{0}': {1}", name, reason);
}
IoError cannotClose(std::string_view name, std::string_view reason) {
  return named("Cannot close '{0}': {1}", name, reason);
}
IoError cannotOpenFile(std::string_view path, std::string_view reason) {
  return named("Cannot open file '{0}': {1}", path, reason);
}
IoError cannotReadFile(std::string_view path, std::string_view reason) {
  return named("Cannot read file '{0}': {1}", path, reason);
}

IoError cannotOpenDirectory(std::string_view path, std::string_view reason) {
  return named("Cannot open directory '{0}': {1}", path, reason);
}
IoError cannotReadDirectory(std::string_view path, std::string_view reason) {
  return named("Cannot read directory '{0}': {1}", path, reason);
}
IoError cannotCreateDirectory(std::string_view path, std::string_view reason) {
  return named("Cannot create directory '{0}': {1}", path, reason);
}

IoError cannotLockOutputDirectory(std::string_view lockPath, std::string_view reason) {
  return named("Cannot lock the output directory with '{0}': {1}", lockPath, reason);
}
IoError outputDirectoryInUse(std::string_view path) {
  return named("Output directory '{0}' is in use by another ondrel run; nothing was written", path);
}
IoError cannotReadManifest(std::string_view path, std::string_view reason) {
  return IoError(format("Cannot read the manifest '{}': {}; {}", escapeControls(path), reason,
                        kNothingWrittenOrRemoved));
}
IoError cannotWriteManifest(std::string_view path, std::string_view reason) {
  return named("Cannot write the manifest '{0}': {1}", path, reason);
}
IoError notAManifest(std::string_view path) {
  return IoError(format("'{}' is no ondrel manifest; {} {}", escapeControls(path),
                        kNothingWrittenOrRemoved, kStartANewOne));
}
IoError damagedManifest(std::string_view path, uint64_t line, std::string_view what) {
  return IoError(format("Damaged manifest '{}', line {}: {}; {} {}", escapeControls(path), line,
                        what, kNothingWrittenOrRemoved, kStartANewOne));
}
IoError cannotRemoveStaleOutput(std::string_view path, std::string_view reason) {
  return named("Cannot remove the stale output '{0}': {1}", path, reason);
}

IoError sameInputAndOutput(std::string_view name) {
  return named("Input and output are the same file '{0}'; nothing was written", name);
}
IoError inputIsDirectory(std::string_view path) {
  return named("Input '{0}' is a directory: name an output directory with /o:, not /so", path);
}
IoError outputIsNoDirectory(std::string_view out, std::string_view in) {
  return outputAndInput("Output '{0}' is not a directory; the input '{1}' is one", out, in);
}
IoError outputIsInputDirectory(std::string_view out) {
  return named("Output directory '{0}' is the input directory; nothing was written", out);
}
IoError outputInsideInput(std::string_view out, std::string_view in) {
  return outputAndInput(
      "Output directory '{0}' lies inside the input directory '{1}'; nothing was written", out, in);
}
IoError outputHoldsInput(std::string_view out, std::string_view in) {
  return outputAndInput(
      "Output directory '{0}' holds the input directory '{1}'; nothing was written", out, in);
}
IoError outputIsInputFolder(std::string_view folder, std::string_view in) {
  return outputAndInput(
      "Output directory '{0}' is a folder of the input '{1}'; no file was written", folder, in);
}

IoError cannotFindExecutablePath(std::string_view reason) {
  return IoError(format("Cannot find the executable's path: {}", reason));
}

}  // namespace zorvik
