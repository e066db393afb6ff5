/*
 * Copies argv into texts unchanged; the streams need no setting up.
 */
#include "zorvik/console.h"

namespace zorvik {

void setBinaryConsole() {}

std::vector<std::string> commandLineArgs(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace zorvik
