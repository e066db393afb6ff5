// The fronts over files and streams: one preprocessing pass from an input to an output,
// with the output compared with what a file already holds, written behind on a thread of
// its own and committed only after a successful run.

#include "ondrel/preprocess.h"

#include <memory>

#include "ondrel/lib.h"
#include "ondrel/platform/comparing_output.h"
#include "ondrel/platform/content_hash.h"
#include "ondrel/platform/output_file.h"
#include "ondrel/platform/platform.h"
#include "ondrel/write_behind.h"
#include "zorvik/error.h"
#include "zorvik/io_messages.h"

namespace ondrel {

namespace {

constexpr int kStandardOutputFd = 1;
// Outputs this long have their space set aside at once; for shorter ones the extra call
// costs more than it saves.
constexpr uint64_t kReserveFrom = 2 * kStreamBufferSize;
// Windows in turn when the input is read ahead as well as written behind.
constexpr size_t kReadAheadWindows = 12;

}  // namespace

bool preprocessFile(const std::string& inFile, const std::string& outFile,
                    const SharedDefines& defines, ContentHash* hash) {
  platform::installSignalCleanup();
  Ondrel processor;
  processor.setInput(inFile);
  // Writing over the input would destroy it, or read the output back without end.
  int inputFd = processor.input->descriptor();
  if (!outFile.empty() && platform::isSameRegularFile(inputFd, outFile)) {
    throw zorvik::sameInputAndOutput(outFile);
  }
  if (outFile.empty() && platform::isSameRegularFile(inputFd, kStandardOutputFd)) {
    throw zorvik::sameInputAndOutput(inFile.empty() ? "{stdin}" : inFile);
  }

  std::unique_ptr<OutputFile> file;
  std::unique_ptr<ComparingOutput> compared;
  if (outFile.empty()) {
    processor.setOutputStream(&standardOutput());
  } else {
    // Every output byte stands for one input byte: a new file of more than a few blocks has
    // its space set aside when it is created.
    int64_t inputSize = regularFileSize(inputFd);
    auto create = [&outFile, inputFd, inputSize] {
      auto created = std::make_unique<OutputFile>(outFile, inputFd);
      if (inputSize >= static_cast<int64_t>(kReserveFrom)) {
        created->reserve(static_cast<uint64_t>(inputSize));
      }
      return created;
    };
    // An existing file is compared with the output as it is made and left alone when equal;
    // one written in place (a device, the file behind a standard stream) takes the bytes.
    uint64_t existingSize = 0;
    std::unique_ptr<FdInputStream> existing;
    if (OutputFile::wouldReplace(outFile)) existing = openExistingOutput(outFile, existingSize);
    if (existing) {
      compared = std::make_unique<ComparingOutput>(outFile, std::move(existing), existingSize,
                                                   inputSize, create);
      processor.setOutputStream(compared.get());
    } else {
      file = create();
      processor.setOutputStream(file.get());
    }
  }
  // A file takes its blocks on a thread of its own (note [writing behind]); a device, a
  // pipe or a terminal as before. Declared after the outputs, so that it has stopped
  // writing before they are closed or removed.
  std::unique_ptr<WriteBehind> behind;
  if (compared ||
      platform::descriptorKind(processor.output->descriptor()) == platform::PathKind::Regular) {
    // A regular file is also read ahead on that thread (note [reading ahead here]), with
    // more windows in turn so that reads find some free; a pipe or a device is read as
    // before, when the run needs it.
    WriteBehind::Tuning tuning;
    if (platform::descriptorKind(inputFd) == platform::PathKind::Regular) {
      tuning.readAhead = true;
      tuning.windows = kReadAheadWindows;
    }
    behind = std::make_unique<WriteBehind>(*processor.output, tuning);
    processor.setOutputStream(behind.get());
    processor.buffer.rotateWindows(behind.get());
  }
  std::unique_ptr<HashingOutputStream> hashing;
  if (hash != nullptr) {
    hashing = std::make_unique<HashingOutputStream>(*processor.output);
    processor.setOutputStream(hashing.get());
  }
  processor.prepareStreams();
  processor.useDefines(defines);
  try {
    processor.preprocess(true);
  } catch (...) {
    // A block written before the error that failed is what a direct write would have
    // reported first.
    if (behind) behind->drain();
    throw;
  }
  processor.flushOutput();
  if (hashing) *hash = hashing->hash();
  // On any error before this, the destructors remove the temporary file.
  bool untouched = compared ? compared->commit() : false;
  if (file) file->commit();
  processor.closeStreams();
  return untouched;
}

void preprocessStreams(InputStream& input, OutputStream& output, const SharedDefines& defines) {
  Ondrel processor;
  processor.setInputStream(&input);
  processor.setOutputStream(&output);
  processor.prepareStreams();
  processor.useDefines(defines);
  processor.preprocess(true);
  processor.flushOutput();
}

}  // namespace ondrel
