// cgtc: the grammar compiler.

#include <iostream>
#include <string>
#include <vector>

#include "cgtc/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return cgtc::runCgtc(args, std::cout, std::cerr);
}
