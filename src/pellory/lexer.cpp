#include "pellory/lexer.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/unicode.h"

namespace pellory {

namespace {

constexpr int32_t kNoEdge = GoldLanguage::kNoDfaEdge;  // no edge takes the byte

// "commentMode: N", made once per mode rather than once per token.
const std::string& commentModeDebugInfo(GoldCommentType mode) {
  static const std::string kTexts[] = {"commentMode: 0", "commentMode: 1", "commentMode: 2"};
  return kTexts[static_cast<size_t>(mode)];  // the lexer only ever has these three modes
}

[[noreturn]] void throwTextTooLong(size_t length) {
  throw zorvik::Error(zorvik::format("Text too long to tokenise: {} bytes (at most {})", length,
                                     std::numeric_limits<int32_t>::max()));
}

[[noreturn]] void throwNotAdjacent(int32_t firstStart, int32_t firstEnd, int32_t secondStart,
                                   int32_t secondEnd) {
  throw zorvik::Error(zorvik::format(
      "Internal Error: error tokens to merge are not adjacent: {} to {} and {} to {}", firstStart,
      firstEnd, secondStart, secondEnd));
}

bool isPrintable(unsigned char c) {
  switch (zorvik::generalCategory(c)) {
    case zorvik::GeneralCategory::Cc:
    case zorvik::GeneralCategory::Cf:
    case zorvik::GeneralCategory::Cs:
    case zorvik::GeneralCategory::Co:
    case zorvik::GeneralCategory::Cn: return false;
    default: return true;
  }
}

}  // namespace

// note [byte classes]
// Which edge of a state takes a byte depends only on which character sets hold the byte,
// so bytes held by exactly the same sets behave alike in every state. Grouping them gives
// at most 256 classes, usually a few dozen, and a table of states times classes: a DFA of
// any size is tabulated in memory proportional to its states, and a byte costs two loads.
// The classes are found by partition refinement: all bytes start in one class, and each set
// in turn splits every class it holds only part of into the part inside and the rest. That
// costs the sets' sizes, never bytes times sets; afterwards every class lies wholly inside
// or outside each set, so a state's row is filled from the classes of its edges' sets, the
// first edge to reach a class taking it. Classes are numbered by their smallest byte.
CompactDfa::CompactDfa(const GoldLanguage& lang) {
  const size_t states = lang.dfaTable.size();
  const size_t sets = lang.characterSetTable.size();
  if (states == 0) return;
  for (const GoldDFAState& from : lang.dfaTable) {
    for (const GoldDFAStateEdge& edge : from.edges) {
      if (edge.charSetIndex < 0 || size_t(edge.charSetIndex) >= sets ||
          edge.targetDFAStateIndex < 0 || size_t(edge.targetDFAStateIndex) >= states) {
        return;  // left to the edge scan, which reports it
      }
    }
  }
  // Refinement, one set at a time; `members` gathers the set's bytes without repeats.
  uint8_t classOf[256] = {};
  uint16_t classSize[256] = {256};
  size_t classes = 1;
  uint8_t members[256];
  for (size_t set = 0; set < sets; ++set) {
    bool held[256] = {};
    uint16_t inside[256] = {};  // by class: how many of its bytes the set holds
    size_t count = 0;
    for (char16_t unit : lang.characterSetTable[set].chars) {
      if (unit >= 256 || held[unit]) continue;
      held[unit] = true;
      members[count++] = static_cast<uint8_t>(unit);
      ++inside[classOf[unit]];
    }
    int16_t splitTo[256];  // by class: the class its bytes in the set move to, or -1
    std::fill(splitTo, splitTo + classes, int16_t{-1});
    for (size_t i = 0; i < count; ++i) {
      const uint8_t c = members[i];
      const uint8_t old = classOf[c];
      if (inside[old] == classSize[old]) continue;  // wholly inside: not split
      if (splitTo[old] < 0) splitTo[old] = static_cast<int16_t>(classes++);
      const auto moved = static_cast<uint8_t>(splitTo[old]);
      --classSize[old];
      --inside[old];
      ++classSize[moved];
      classOf[c] = moved;
    }
  }
  // Renumbered by first byte; every class is non-empty, so there are at most 256.
  int16_t number[256];
  std::fill(number, number + classes, int16_t{-1});
  classCount_ = 0;
  for (int c = 0; c < 256; ++c) {
    int16_t& n = number[classOf[c]];
    if (n < 0) n = static_cast<int16_t>(classCount_++);
    classOf_[c] = static_cast<uint8_t>(n);
  }
  // The classes of each set, flat: set s holds setClasses[setStart[s], setStart[s + 1]).
  std::vector<uint32_t> setStart(sets + 1, 0);
  std::vector<uint8_t> setClasses;
  for (size_t set = 0; set < sets; ++set) {
    bool listed[256] = {};
    for (char16_t unit : lang.characterSetTable[set].chars) {
      if (unit >= 256 || listed[classOf_[unit]]) continue;
      listed[classOf_[unit]] = true;
      setClasses.push_back(classOf_[unit]);
    }
    setStart[set + 1] = static_cast<uint32_t>(setClasses.size());
  }
  targets_.assign(states * classCount_, kNoEdge);
  std::vector<int32_t> accept(states, -1);
  for (size_t state = 0; state < states; ++state) {
    const GoldDFAState& from = lang.dfaTable[state];
    if (from.accept) {
      if (from.acceptSymbolIndex < 0 || size_t(from.acceptSymbolIndex) >= lang.symbolTable.size()) {
        targets_.clear();
        return;
      }
      accept[state] = from.acceptSymbolIndex;
    }
    int32_t* row = &targets_[state * classCount_];
    for (const GoldDFAStateEdge& edge : from.edges) {
      const size_t set = size_t(edge.charSetIndex);
      for (uint32_t i = setStart[set]; i < setStart[set + 1]; ++i) {
        int32_t& slot = row[setClasses[i]];
        if (slot == kNoEdge) slot = edge.targetDFAStateIndex;
      }
    }
  }
  accept_ = std::move(accept);
}

// One run of lex(): the scanning state, and the error token still open for merging.
class GoldLexer::Run {
 public:
  Run(GoldLexer& lexer, const GoldLanguage& lang, const std::string& filename,
      const CompactDfa* compact)
      : compact_(compact),
        lexer_(lexer),
        lang_(lang),
        filename_(filename),
        src_(lexer.source_),
        length_(src_.size()),
        errorSymbol_(lang.errorSymbol()) {}

  void scan();
  void finish();

 private:
  // A line break: a line feed, or a carriage return followed by something other than a line
  // feed (a carriage return that ends the text is none).
  bool isLineBreak(size_t p) const {
    return src_[p] == '\n' || (src_[p] == '\r' && p + 1 < length_ && src_[p + 1] != '\n');
  }
  int32_t edgeTarget(int32_t state, unsigned char c);
  int32_t scanEdges(int32_t state, unsigned char c) const;
  int32_t lineOf(size_t start) const;
  void makeToken(size_t start, size_t end, const GoldSymbol& symbol, GoldCommentType startMode);
  void appendToken(TokGoldPtr token);
  void trace(std::string_view text, const GoldSymbol& symbol, GoldCommentType startMode);
  void closeOpenError();

  const CompactDfa* compact_;  // for a DFA too large for the language's byte table, or null
  GoldLexer& lexer_;
  const GoldLanguage& lang_;
  const std::string& filename_;
  const std::string& src_;
  const size_t length_;
  const GoldSymbol errorSymbol_;
  GoldCommentType mode_ = GoldCommentType::None;

  // The latest error token, held back until the next token shows whether it merges
  // (see note [merging error tokens]).
  struct OpenError {
    bool open = false;
    bool merged = false;  // more than one token: the merged token takes errorSymbol()
    GoldSymbol symbol;    // the first token's symbol
    size_t start = 0, end = 0;
    GoldCommentType mode = GoldCommentType::None;
  } error_;
};

// note [merging error tokens]
// Two error tokens that end up next to each other in the list are replaced by one, so a run
// of unreadable bytes gives a single token. Replacing tokens pairwise would copy the text of
// a run of n such bytes n times over; instead the latest error token stays open and grows
// while error tokens follow it, and is made when anything else comes (or the text ends).
// The result is what pairwise merging gives: the first token's file, line, start, comment
// mode and debug info, the last one's end, and the bytes between.

// note [longest match]
// The DFA reads bytes while an edge takes them, remembering the last accepting state and
// the end of the text it accepted. When no edge takes the next byte (or the text ends) the
// token ends: in an accepting state it is made from the text read; otherwise the scan backs
// up to the remembered accepting point, and when there is none the bytes read, together
// with the byte that stopped them, become an error token. The next token starts where this
// one ended, so a byte that stopped an accepted token is read again.
void GoldLexer::Run::scan() {
  const int32_t initial = lang_.initialDFAState;
  (void)lang_.dfaTable.at(
      static_cast<size_t>(initial));  // checked once; targets are checked as taken

  size_t pos = 0;
  size_t tokenStart = 0;  // the token in progress is src_[tokenStart, pos)
  int32_t state = initial;
  GoldCommentType tokenMode = GoldCommentType::None;
  bool haveAccept = false;
  int32_t acceptState = 0;
  size_t acceptEnd = 0;
  std::vector<uint32_t>& lineStarts = lexer_.lineStartIndexes_;

  for (;;) {
    const bool atEnd = pos == length_;
    if (!atEnd) {
      if (isLineBreak(pos)) {
        // Bytes read again after backing up are seen twice; the list stays increasing.
        if (pos + 1 < length_ && lineStarts.back() < pos + 1) {
          lineStarts.push_back(static_cast<uint32_t>(pos + 1));
        }
        if (mode_ == GoldCommentType::Line) mode_ = GoldCommentType::None;
      }
      if (pos == tokenStart) tokenMode = mode_;
      const auto c = static_cast<unsigned char>(src_[pos]);
      int32_t target = edgeTarget(state, c);
      if (target != kNoEdge) {
        state = target;
        if (lang_.dfaTable[static_cast<size_t>(state)].accept) {
          haveAccept = true;
          acceptState = state;
          acceptEnd = pos + 1;
        }
        ++pos;
        continue;
      }
    }

    // The token in progress ends. An accepting state with nothing read is only possible
    // for an initial state that accepts; it would make an empty token and never move on,
    // so the byte becomes an error token instead.
    bool backedUp = false;
    bool accepts = lang_.dfaTable[static_cast<size_t>(state)].accept && pos > tokenStart;
    if (!accepts && haveAccept) {
      pos = acceptEnd;
      state = acceptState;
      accepts = true;
      backedUp = true;
    }
    if (accepts) {
      int32_t symbolIndex = lang_.dfaTable[static_cast<size_t>(state)].acceptSymbolIndex;
      makeToken(tokenStart, pos, lang_.symbolTable.at(static_cast<size_t>(symbolIndex)), tokenMode);
    } else {
      if (!atEnd) ++pos;
      if (pos > tokenStart) makeToken(tokenStart, pos, errorSymbol_, tokenMode);
    }
    state = initial;
    tokenStart = pos;
    haveAccept = false;
    if (atEnd && !backedUp) break;
  }
}

void GoldLexer::Run::finish() { makeToken(length_, length_, lang_.eofSymbol(), mode_); }

// The language's byte table gives what the edge scan would; `state` was checked against
// dfaTable when it was entered, so its row exists.
int32_t GoldLexer::Run::edgeTarget(int32_t state, unsigned char c) {
  const std::vector<int32_t>& table = lang_.dfaByteTargets;
  if (table.empty()) return compact_ != nullptr ? compact_->target(state, c) : scanEdges(state, c);
  int32_t target = table[static_cast<size_t>(state) * 256 + c];
  return target == GoldLanguage::kScanDfaEdges ? scanEdges(state, c) : target;
}

// The edges in table order, and each character set unit by unit: the first edge whose set
// holds the byte is taken. Its target is checked here, so a bad one fails when taken.
int32_t GoldLexer::Run::scanEdges(int32_t state, unsigned char c) const {
  const GoldDFAState& from = lang_.dfaTable[static_cast<size_t>(state)];
  for (const GoldDFAStateEdge& edge : from.edges) {
    const std::u16string& chars =
        lang_.characterSetTable.at(static_cast<size_t>(edge.charSetIndex)).chars;
    if (chars.find(static_cast<char16_t>(c)) != std::u16string::npos) {
      (void)lang_.dfaTable.at(static_cast<size_t>(edge.targetDFAStateIndex));
      return edge.targetDFAStateIndex;
    }
  }
  return kNoEdge;
}

// 1 plus the line breaks before `start`. All of them have been read by now, and each one
// that is not the text's last byte has its entry in lineStartIndexes; the last byte counts
// only for the end-of-input token.
int32_t GoldLexer::Run::lineOf(size_t start) const {
  const std::vector<uint32_t>& lineStarts = lexer_.lineStartIndexes_;
  auto line = std::upper_bound(lineStarts.begin(), lineStarts.end(), start) - lineStarts.begin();
  if (start >= length_ && length_ > 0 && src_[length_ - 1] == '\n') ++line;
  return static_cast<int32_t>(line);
}

void GoldLexer::Run::makeToken(size_t start, size_t end, const GoldSymbol& symbol,
                               GoldCommentType startMode) {
  std::string_view text(src_.data() + start, end - start);
  if (symbol.type == GoldSymbolType::Error && startMode == GoldCommentType::None) {
    lexer_.errorText_ += text;
  }
  if (lexer_.tracing_) trace(text, symbol, startMode);

  if (symbol.type == GoldSymbolType::Error) {
    if (error_.open) {
      // What the pairwise merge checks; tokens of one scan always meet it.
      if (error_.end != start || error_.start >= start || error_.end >= end) {
        throwNotAdjacent(static_cast<int32_t>(error_.start), static_cast<int32_t>(error_.end),
                         static_cast<int32_t>(start), static_cast<int32_t>(end));
      }
      error_.end = end;
      error_.merged = true;
    } else {
      error_ = OpenError{true, false, symbol, start, end, startMode};
    }
  } else {
    closeOpenError();
    if (start != end || symbol.type == GoldSymbolType::Eof) {
      appendToken(std::make_shared<TokGold>(symbol, std::string(text), filename_, lineOf(start),
                                            static_cast<int32_t>(start), static_cast<int32_t>(end),
                                            startMode, commentModeDebugInfo(startMode)));
    }
  }

  if (startMode == GoldCommentType::None && symbol.type == GoldSymbolType::CommentStart) {
    mode_ = GoldCommentType::Block;
  } else if (startMode == GoldCommentType::None && symbol.type == GoldSymbolType::CommentLine) {
    mode_ = GoldCommentType::Line;
  } else if (startMode == GoldCommentType::Block && symbol.type == GoldSymbolType::CommentEnd) {
    mode_ = GoldCommentType::None;
  }
}

void GoldLexer::Run::trace(std::string_view text, const GoldSymbol& symbol,
                           GoldCommentType startMode) {
  switch (symbol.type) {
    case GoldSymbolType::Error:
      if (startMode == GoldCommentType::None) lexer_.fullTrace_ += text;
      break;
    case GoldSymbolType::Whitespace:
      lexer_.tokenTrace_ += text;
      lexer_.fullTrace_ += text;
      break;
    default:
      for (std::string* trace : {&lexer_.tokenTrace_, &lexer_.fullTrace_}) {
        *trace += "[:";
        *trace += text;
        *trace += ":]";
      }
  }
}

void GoldLexer::Run::appendToken(TokGoldPtr token) { lexer_.tokens_.push_back(std::move(token)); }

void GoldLexer::Run::closeOpenError() {
  if (!error_.open) return;
  error_.open = false;
  appendToken(std::make_shared<TokGold>(
      error_.merged ? errorSymbol_ : error_.symbol,
      src_.substr(error_.start, error_.end - error_.start), filename_, lineOf(error_.start),
      static_cast<int32_t>(error_.start), static_cast<int32_t>(error_.end), error_.mode,
      commentModeDebugInfo(error_.mode)));
}

const std::vector<TokGoldPtr>& GoldLexer::lex(const std::string& source, const GoldLanguage& lang,
                                              const std::string& filename) {
  if (source.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throwTextTooLong(source.size());
  }
  source_ = source;  // before the reset: `source` may be source() itself
  errorCountKnown_ = false;
  errorMessageKnown_ = false;
  errorText_.clear();
  tokenTrace_.clear();
  fullTrace_.clear();
  tokens_.clear();
  lineStartIndexes_.assign(1, 0);

  // A DFA too large for the language's byte table gets a compact one for this run; one
  // that refers outside its tables gets none, and the edge scan reports the fault.
  std::unique_ptr<CompactDfa> compact;
  if (lang.dfaByteTargets.empty()) {
    compact = std::make_unique<CompactDfa>(lang);
    if (!compact->valid()) compact.reset();
  }
  Run run(*this, lang, filename, compact.get());
  if (!source_.empty()) run.scan();
  run.finish();
  return tokens_;
}

int32_t GoldLexer::errorCount() {
  if (!errorCountKnown_) {
    errorCount_ = 0;
    for (const TokGoldPtr& token : tokens_) {
      if (token->type() == GoldSymbolType::Error && token->commentMode() == GoldCommentType::None) {
        ++errorCount_;
      }
    }
    errorCountKnown_ = true;
  }
  return errorCount_;
}

std::string GoldLexer::errorMessage() {
  if (!errorMessageKnown_) {
    std::string message;
    for (const TokGoldPtr& token : tokens_) {
      if (token->type() != GoldSymbolType::Error || token->commentMode() != GoldCommentType::None) {
        continue;
      }
      uint32_t lineStart = lineStartIndexes_.at(static_cast<size_t>(token->line() - 1));
      uint32_t column = static_cast<uint32_t>(token->srcIndexStart()) - lineStart + 1;
      std::string printable;
      for (char c : token->rawText()) {
        if (isPrintable(static_cast<unsigned char>(c))) printable += c;
      }
      message += zorvik::format("{}({}:{}): Syntax Error: '{}'", token->file(), token->line(),
                                column, printable);
    }
    errorMessage_ = std::move(message);
    errorMessageKnown_ = true;
  }
  return errorMessage_;
}

int32_t GoldLexer::lineAtIndex(uint32_t index) const {
  auto after = std::upper_bound(lineStartIndexes_.begin(), lineStartIndexes_.end(), index);
  return static_cast<int32_t>(after - lineStartIndexes_.begin()) - 1;
}

}  // namespace pellory
