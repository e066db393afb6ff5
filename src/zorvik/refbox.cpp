#include "zorvik/refbox.h"

namespace zorvik {

const char* boxKindLabel(BoxKind kind) {
  switch (kind) {
    case BoxKind::Number: return "num";
    case BoxKind::NumberList: return "num[]";
    case BoxKind::Flag: return "flag";
    case BoxKind::FlagList: return "flag[]";
    case BoxKind::Text: return "text";
    case BoxKind::TextList: return "text[]";
  }
  return "";  // unreachable: RefBoxBase only takes its kind from BoxKindOf
}

}  // namespace zorvik
