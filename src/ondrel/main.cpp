// The ondrel program: a Haxe preprocessor that keeps every line and column in place.

#include <exception>
#include <string>
#include <vector>

#include "ondrel/condition/condition.h"
#include "ondrel/driver.h"
#include "ondrel/platform/platform.h"
#include "pellory/pellory.h"
#include "zorvik/console.h"
#include "zorvik/toplevel.h"

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard stream must not become the first file the
  // program opens, or its reports would be written into that file.
  ondrel::platform::openClosedStandardDescriptors();
  zorvik::setBinaryConsole();  // before anything, the top-level report included, is printed
  try {
    // The grammar table is read first: without it nothing else is worth doing, not even
    // help. Its tables are decoded at the first condition, which most inputs never reach.
    pellory::Pellory::initLangDir();
    ondrel::initialiseConditions();
    std::vector<std::string> args = zorvik::commandLineArgs(argc, argv);
    return ondrel::entryPoint(args);
  } catch (...) {
    return zorvik::reportTopLevel(std::current_exception());
  }
}
