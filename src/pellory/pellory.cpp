#include "pellory/pellory.h"

#include "zorvik/exepath.h"
#include "zorvik/text.h"

namespace pellory {

namespace {
// The directory reported by getExecPath() uses forward slashes everywhere; after `lang`
// Windows takes its own separator.
#ifdef _WIN32
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kSeparator = "/";
#endif
}  // namespace

// A function-local static, so that the directory can be set from any static initialiser.
std::string& Pellory::langDir() {
  static std::string dir;
  return dir;
}

void Pellory::initLangDir() {
  if (langDir().empty()) langDir() = zorvik::getExecPath() + "lang" + kSeparator;
}

std::string Pellory::langPath(const std::string& name) {
  initLangDir();
  std::string path = langDir();
  if (!zorvik::endsWith(path, kSeparator)) path += kSeparator;
  return path + name + ".cgt";
}

std::shared_ptr<const GoldLanguage> Pellory::loadLanguage(const std::string& name) {
  return loadLanguageFile(langPath(name));
}

std::shared_ptr<const GoldLanguage> Pellory::loadLanguageFile(const std::string& path) {
  return std::make_shared<const GoldLanguage>(path);
}

}  // namespace pellory
