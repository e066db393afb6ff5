#include "ondrel/lib.h"

namespace ondrel {

void Ondrel::setInput(const std::string& name) {
  if (name.empty()) {
    setInputStream(nullptr);
    return;
  }
  ownedInputs_.push_back(FdInputStream::open(name));
  input = ownedInputs_.back().get();
  closeInput = true;
}

void Ondrel::setInputStream(InputStream* stream) {
  input = stream != nullptr ? stream : &standardInput();
}

void Ondrel::setOutput(const std::string& name) {
  if (name.empty()) {
    setOutputStream(nullptr);
    return;
  }
  ownedOutputs_.push_back(FdOutputStream::create(name));
  output = ownedOutputs_.back().get();
  closeOutput = true;
}

void Ondrel::setOutputStream(OutputStream* stream) {
  output = stream != nullptr ? stream : &standardOutput();
}

void Ondrel::bufferStreams() {
  // The input needs no buffer of its own: the reader fills its window straight from the
  // stream, a block of kStreamBufferSize bytes per read.
  if (output != nullptr) {
    ownedOutputs_.push_back(std::make_unique<BufferedOutputStream>(*output));
    output = ownedOutputs_.back().get();
  }
}

void Ondrel::prepareStreams() {
  bufferStreams();
  buffer.load(input, kLookAhead, kLookBehind);
}

void Ondrel::flushOutput() {
  if (output != nullptr) output->flush();
}

void Ondrel::closeStreams() {
  if (closeInput && input != nullptr) input->close();
  if (closeOutput && output != nullptr) output->close();
}

std::string Ondrel::preprocessString(std::string source, std::vector<std::string> defines) {
  // The text is turned into the output where it stands: no copy is made.
  Ondrel processor;
  processor.buffer.load(std::move(source));
  processor.defines = std::move(defines);
  processor.outputInWindow_ = true;
  return processor.preprocess(false);
}

}  // namespace ondrel
