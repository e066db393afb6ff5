#pragma once
// Writes compiled grammar tables in the table file format 1.0.

#include <string>
#include <string_view>

#include "cgtc/cgt_tables.h"

namespace cgtc {

/// The UTF-16 code units of `text` read as UTF-8; a byte that is not part of a valid
/// sequence stands for the code point of its own value (Latin-1).
std::u16string utf8ToUtf16(std::string_view text);

/// The bytes of the table file for `tables`: the header "GOLD Parser Tables/v1.0", then
/// the records P, T, I, each C, S, R, D and L by index. Reserved fields are written as
/// Empty. Every number must fit a signed 16-bit field (the compiler checks the counts);
/// the same tables always give the same bytes.
std::string writeCgt(const CgtTables& tables);

}  // namespace cgtc
