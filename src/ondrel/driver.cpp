#include "ondrel/driver.h"

#include <memory>

#include "ondrel/define_file.h"
#include "ondrel/lib.h"
#include "ondrel/platform/comparing_output.h"
#include "ondrel/platform/output_file.h"
#include "ondrel/platform/platform.h"
#include "ondrel/tree.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/text.h"
#include "zorvik/toplevel.h"

namespace ondrel {

namespace {

constexpr int kStandardOutputFd = 1;

// Standard output as the program writes the preprocessed text to it.
OutputStream& standardOutput() {
  static FdOutputStream stream(kStandardOutputFd, "{stdout}", false);
  return stream;
}

std::string sameFileMessage(const std::string& name) {
  return zorvik::format("Input and output are the same file '{}'; nothing was written",
                        zorvik::escapeControls(name));
}

// Standard output is the input file: the report must not go there either.
class StandardOutputIsInput : public zorvik::IoError {
 public:
  using IoError::IoError;
};

}  // namespace

bool preprocessFile(const std::string& inFile, const std::string& outFile,
                    const SharedDefines& defines) {
  platform::installSignalCleanup();
  Ondrel processor;
  processor.setInput(inFile);
  // Writing over the input would destroy it, or read the output back without end.
  int inputFd = processor.input->descriptor();
  if (!outFile.empty() && platform::isSameRegularFile(inputFd, outFile)) {
    throw zorvik::IoError(sameFileMessage(outFile));
  }
  if (outFile.empty() && platform::isSameRegularFile(inputFd, kStandardOutputFd)) {
    throw StandardOutputIsInput(sameFileMessage(inFile.empty() ? "{stdin}" : inFile));
  }

  std::unique_ptr<OutputFile> file;
  std::unique_ptr<ComparingOutput> compared;
  if (outFile.empty()) {
    processor.setOutputStream(&standardOutput());
  } else {
    // An existing file is compared with the output as it is made and left alone when equal.
    uint64_t existingSize = 0;
    std::unique_ptr<FdInputStream> existing;
    if (platform::pathKind(outFile) == platform::PathKind::Regular) {
      existing = openExistingOutput(outFile, existingSize);
    }
    if (existing) {
      compared = std::make_unique<ComparingOutput>(
          outFile, std::move(existing), existingSize, regularFileSize(inputFd),
          [&outFile] { return std::make_unique<OutputFile>(outFile); });
      processor.setOutputStream(compared.get());
    } else {
      file = std::make_unique<OutputFile>(outFile);
      processor.setOutputStream(file.get());
    }
  }
  processor.bufferStreams();
  processor.buffer.load(processor.input, 16, 1);
  processor.useDefines(defines);
  processor.preprocess(true);
  processor.flushOutput();
  // On any error before this, the destructors remove the temporary file.
  bool untouched = compared ? compared->commit() : false;
  if (file) file->commit();
  processor.closeStreams();
  return untouched;
}

int entryPoint(const std::vector<std::string>& args, Console console) {
  CmdSwitches switches(args, console);
  if (switches.shouldExit()) return 1;
  std::string inFile = switches.inFile();
  // With /so standard output carries the text and nothing else: a message there would be
  // read as part of it. Every message goes to standard error then.
  bool textOnStdout = switches.outFile().empty();
  FILE* messages = textOnStdout ? console.err : console.out;
  try {
    SharedDefines defines(expandDefineFiles(switches.defines()));
    if (!inFile.empty() && platform::pathKind(inFile) == platform::PathKind::Directory) {
      if (switches.outFile().empty()) {
        throw zorvik::IoError(zorvik::format(
            "Input '{}' is a directory: name an output directory with /o:, not /so",
            zorvik::escapeControls(inFile)));
      }
      return preprocessTree(inFile, switches.outFile(), defines, console);
    }
    preprocessFile(inFile, switches.outFile(), defines);
  } catch (const PreprocessException& e) {
    std::string line = zorvik::format(
        "{}:{}", inFile.empty() ? "{stdin}" : zorvik::escapeControls(inFile), e.message());
    line += zorvik::kLineEnd;
    std::fwrite(line.data(), 1, line.size(), messages);
    std::fflush(messages);
    return 1;
  } catch (const StandardOutputIsInput&) {
    return zorvik::reportTopLevel(std::current_exception(), console.err);
  } catch (...) {
    if (textOnStdout) return zorvik::reportTopLevel(std::current_exception(), console.err);
    throw;  // to the top-level handler
  }
  return 0;
}

}  // namespace ondrel
