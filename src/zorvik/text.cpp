#include "zorvik/text.h"

namespace zorvik {

std::string trim(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && isTrimSpace(s[begin])) ++begin;
  while (end > begin && isTrimSpace(s[end - 1])) --end;
  return std::string(s.substr(begin, end - begin));
}

}  // namespace zorvik
