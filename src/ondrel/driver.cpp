#include "ondrel/driver.h"

#include "ondrel/lib.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/toplevel.h"

namespace ondrel {

void preprocessFile(const std::string& inFile, const std::string& outFile,
                    const std::vector<std::string>& defines) {
  Ondrel processor;
  processor.setInput(inFile);
  // Creating the output truncates it: refuse before that when it is the input itself.
  if (!outFile.empty() && isSameRegularFile(processor.input->descriptor(), outFile)) {
    throw zorvik::IoError(
        zorvik::format("Input and output are the same file '{}'; nothing was written", outFile));
  }
  processor.setOutput(outFile);
  processor.bufferStreams();
  processor.buffer.load(processor.input, 16, 1);
  processor.defines = defines;
  processor.preprocess(true);
  processor.flushOutput();
  processor.closeStreams();
}

int entryPoint(const std::vector<std::string>& args, Console console) {
  CmdSwitches switches(args, console);
  if (switches.shouldExit()) return 1;
  std::string inFile = switches.inFile();
  try {
    preprocessFile(inFile, switches.outFile(), switches.defines());
  } catch (const PreprocessException& e) {
    std::string line = zorvik::format("{}:{}", inFile.empty() ? "{stdin}" : inFile, e.what());
    line += zorvik::kLineEnd;
    std::fwrite(line.data(), 1, line.size(), console.out);
    std::fflush(console.out);
    return 1;
  }
  return 0;
}

}  // namespace ondrel
