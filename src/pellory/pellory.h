#pragma once
// Finding and loading languages: a language `name` is the table file `name`.cgt in the
// language directory, by default the `lang` directory beside the running executable.

#include <memory>
#include <string>

#include "pellory/lang.h"

namespace pellory {

class Pellory {
 public:
  Pellory() = delete;  // class-wide members only

  /// The directory that holds the language table files; empty until set, by the caller or
  /// by initLangDir().
  static std::string& langDir();

  /// When langDir() is empty, sets it to getExecPath() + "lang/" (a backslash after "lang"
  /// on Windows). Throws zorvik::IoError when the executable's location cannot be found.
  static void initLangDir();

  /// The path of language `name`'s table file: langDir() (set by initLangDir() if empty),
  /// a separator unless it ends with one ('/', a backslash on Windows), `name` and ".cgt".
  /// The file is not looked for.
  static std::string langPath(const std::string& name);

  /// loadLanguageFile(langPath(name)).
  static std::shared_ptr<const GoldLanguage> loadLanguage(const std::string& name);

  /// A new language loaded from the table file at `path`; throws as GoldLanguage's
  /// constructor does.
  static std::shared_ptr<const GoldLanguage> loadLanguageFile(const std::string& path);
};

}  // namespace pellory
