// pellory-dump: what the grammar engine makes of a text, for grammar authors.

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "pellory-dump/dump.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // Every byte counts: no line-end translation, and a ^Z is just a byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return pellorydump::runPelloryDump(args, std::cin, std::cout, std::cerr);
}
