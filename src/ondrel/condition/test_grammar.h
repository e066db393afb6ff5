#pragma once
// Points the grammar engine at the condition grammar the build compiled, for tests.

#include "ondrel/condition/condition.h"
#include "pellory/pellory.h"

namespace ondrel {

/// Sets the language directory to the build's `lang` folder and loads the grammar once.
inline void useTestGrammar() {
  static bool loaded = false;
  if (loaded) return;
  pellory::Pellory::langDir() = ONDREL_LANG_DIR;
  initialiseConditions();
  loaded = true;
}

}  // namespace ondrel
