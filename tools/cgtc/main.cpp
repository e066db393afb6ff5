// cgtc: the grammar compiler.

#include <iostream>
#include <string>
#include <vector>

#include "cgtc/cli.h"
#include "ondrel/platform/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ondrel::platform::installSignalCleanup();  // an interrupted run leaves no temporary file
  return cgtc::runCgtc(args, std::cout, std::cerr);
}
