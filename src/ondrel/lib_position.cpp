// Positions for messages: the line and the column of a character, counted as haxe counts
// them, worked out only when a message needs one.

#include <algorithm>

#include "ondrel/lib.h"
#include "ondrel/scan/scan.h"

namespace ondrel {

// note [positions]
// A line ends at a line feed, at a carriage return, or at the two together ("\r\n" is one
// break); a column counts characters, a UTF-8 sequence once and any byte that begins none
// once (note [characters]). The run loop counts nothing per byte. It hands the reader's
// window over a stretch at a time (at most kMaxStretch bytes), and the stretch is turned
// into output in place, so its input bytes are gone once it has run; what positions need
// is kept per stretch instead:
//
// - before the stretch: the line breaks before it (`linesBefore_`) and the characters of
//   the line it begins in (`lineCharsBefore_`), with the bytes of a character that reaches
//   into it (`carrySkip_`);
// - when it begins, one pass over its input counts its line breaks and looks for a byte
//   above 127;
// - while it runs, nothing: a message counts the breaks from the stretch's start to the
//   current byte, where blanking has changed none of them (line breaks are whitespace),
//   and the characters from the last break, on the input. A stretch of ASCII bytes only has
//   as many characters as bytes; for one with a byte above 127 the input is copied aside
//   (`original_`, one buffer reused) before the stretch runs. What was counted stays
//   counted (`countedTo_`), so the messages and markers of one stretch cost one pass at most;
// - when it ends, the characters after its last break are counted (for ASCII, by a
//   subtraction).
//
// A carriage return at the end of a stretch is a break unless the byte after it, the first
// of the next stretch, held in the window, is a line feed.

namespace {

// Where the structural UTF-8 sequence that begins at `p` ends: a lead byte with the number
// of continuation bytes it announces, all present before `limit`; else the byte alone.
const char* sequenceEnd(const char* p, const char* limit) {
  auto b = static_cast<unsigned char>(*p);
  int more = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : 0;
  if (limit - p <= more) return p + 1;
  for (int i = 1; i <= more; ++i) {
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return p + 1;
  }
  return p + 1 + more;
}

}  // namespace

// note [characters]
// haxe refuses a file that is not UTF-8; ondrel reads any bytes and counts the ones that
// begin no character one each: a lead byte followed by as many continuation bytes as it
// announces is one character (the byte order mark included), every other byte is one.

void Ondrel::resetPositions() {
  renumberFrom_ = 0;
  renumberBy_ = renumberedBefore_ = 0;
  linesBefore_ = 0;
  lineCharsBefore_ = 0;
  carrySkip_ = 0;
  stretch_ = stretchEnd_ = countedTo_ = lastBreakEnd_ = nullptr;
  stretchIndex_ = 0;
  countedLines_ = 0;
  stretchHigh_ = false;
}

void Ondrel::beginStretch(char* begin, char* end) {
  stretch_ = countedTo_ = begin;
  stretchEnd_ = end;
  stretchIndex_ = charIndex;
  countedLines_ = 0;
  lastBreakEnd_ = nullptr;
  int next = end < heldEnd_ ? static_cast<unsigned char>(*end) : -1;
  StretchFacts facts = scanStretch(begin, end, next);
  stretchBreaks_ = facts.breaks;
  stretchHigh_ = facts.high;
  if (stretchHigh_) {
    // A character that begins in the stretch ends at most three bytes after it.
    const char* limit = std::min<const char*>(heldEnd_, end + 3);
    original_.assign(begin, static_cast<size_t>(limit - begin));
  }
}

uint64_t Ondrel::charactersIn(const char* from, const char* to, size_t* overhang) const {
  if (overhang != nullptr) *overhang = 0;
  if (from >= to) return 0;
  if (!stretchHigh_) return static_cast<uint64_t>(to - from);
  const char* p = original_.data() + (from - stretch_);
  const char* stop = original_.data() + (to - stretch_);
  const char* limit = original_.data() + original_.size();
  uint64_t count = 0;
  while (p < stop) {
    p = sequenceEnd(p, limit);
    ++count;
  }
  if (overhang != nullptr) *overhang = static_cast<size_t>(p - stop);
  return count;
}

void Ondrel::finishStretch() {
  const char* end = stretchEnd_;
  linesBefore_ += stretchBreaks_.count;
  const char* from = stretch_ + carrySkip_;
  if (stretchBreaks_.lastEnd != nullptr) {
    lineCharsBefore_ = 0;
    from = stretchBreaks_.lastEnd;
  }
  if (from > end) {
    carrySkip_ = static_cast<size_t>(from - end);  // the character goes on past this stretch
  } else {
    lineCharsBefore_ += charactersIn(from, end, &carrySkip_);
  }
  stretch_ = stretchEnd_ = countedTo_ = end;
  lastBreakEnd_ = nullptr;
  countedLines_ = 0;
  stretchIndex_ = charIndex;
  stretchHigh_ = false;
}

Position Ondrel::position() const {
  Position at = actualPosition();
  at.line += static_cast<uint64_t>(at.line) >= renumberFrom_ ? renumberBy_ : renumberedBefore_;
  return at;
}

Position Ondrel::actualPosition() const {
  Position at;
  uint64_t offset = charIndex - stretchIndex_;
  uint64_t chars = lineCharsBefore_;
  if (offset > 0) {
    const char* p = stretch_ + offset;
    int next = p < heldEnd_ ? static_cast<unsigned char>(*p) : -1;
    LineBreaks breaks = countLineBreaks(countedTo_, p, next);
    countedTo_ = p;
    countedLines_ += breaks.count;
    if (breaks.lastEnd != nullptr) lastBreakEnd_ = breaks.lastEnd;
    if (lastBreakEnd_ != nullptr) {
      chars = charactersIn(lastBreakEnd_, p, nullptr);
    } else {
      chars += charactersIn(stretch_ + carrySkip_, p, nullptr);
    }
  }
  at.line = static_cast<int64_t>(linesBefore_ + countedLines_);
  at.column = static_cast<int64_t>(chars);
  return at;
}

bool Ondrel::startsWithByteOrderMark() {
  if (buffer.atEnd()) return false;
  const char* p = buffer.aheadData();
  return buffer.heldEnd() - p >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF';
}

}  // namespace ondrel
