// The ondrel program: a Haxe preprocessor that keeps every line and column in place.

#include <exception>
#include <string>
#include <vector>

#include "ondrel/driver.h"
#include "zorvik/toplevel.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv, argv + argc);
    return ondrel::entryPoint(args);
  } catch (...) {
    return zorvik::reportTopLevel(std::current_exception());
  }
}
