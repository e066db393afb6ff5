// The run loop over one stretch of the reader's window (note [plain runs]): runs of plain
// bytes taken in one go, the commonest stops taken as their handlers would take them, and
// every other byte handed to the handler of its state. It is one class template over the
// form of the block masks (scan_blocks.h), compiled for each form this build has.

#include <algorithm>

#include "ondrel/lib.h"
#include "ondrel/scan/block_cursor.h"
#include "ondrel/scan/scan.h"
#include "ondrel/scan/scan_blocks.h"
#include "zorvik/format.h"

// Every operation of the loop's objects is inlined into the loop, so that none of their
// addresses leaves it and their fields stay in registers.
#define ONDREL_LOOP_INLINE __attribute__((always_inline)) inline

namespace ondrel {

namespace {

// The bytes that end a plain run, for each state whose handler treats runs of bytes alike;
// every other byte is plain there. Each set has a kind, its slot in the block cursor.
constexpr BlockStops<'#', '/', '\'', '"'> kSourceStops{};
constexpr BlockStops<'\n', '\r'> kLineCommentStops{};
constexpr BlockStops<'/'> kBlockCommentStops{};
constexpr BlockStops<'\'', '\\', '$'> kSingleQuoteStops{};  // '$' may open code
constexpr BlockStops<'"', '\\'> kDoubleQuoteStops{};
constexpr BlockStops<'/', '\\'> kRegularExpressionStops{};
// '(' stops no run: a run holds no string or comment, so its '(' are counted in one go.
constexpr BlockStops<')', '"', '\'', '/'> kParenthesizedStops{};
enum StopKind : int {
  kSourceKind,
  kLineCommentKind,
  kBlockCommentKind,
  kSingleQuoteKind,
  kDoubleQuoteKind,
  kRegularExpressionKind,
  kParenthesizedKind,
};

}  // namespace

// note [plain runs]
// Most bytes are plain: the handler of their state would put them unchanged in selected
// text and as a blank (whitespace excepted) elsewhere, and change nothing else. A run of
// them, up to the next byte that stops runs in the state, is found in the block masks
// (note [block masks]) and handled as the handler would byte by byte: left in place, or
// blanked with the unselected text around it (note [blanks deferred]), and the one fact
// the next handler looks back at kept (the last byte of source or condition text, whether
// a comment's last byte was a star). No lines are counted here (note [positions] in
// lib_position.cpp). Inside a parenthesised condition a ')', a quote or a slash stops a
// run (note [condition text] in lib_directives.cpp): the bytes of the run join the
// condition text and come out blank, whitespace excepted, and its '(' are counted.
//
// The commonest stops are then taken here too, exactly as their handlers would take them:
// a quote or a regular expression's '~/' opening a literal, "//" and "/*" opening a
// comment, a plain '/', a closing quote or slash, an escape with the byte it escapes, the
// end of a line comment and the slash of a block comment; a '#' is offered to
// readDirectiveInPlace (note [directives in place] in lib_directives.cpp). What needs more
// (a '#' it leaves, a stop whose next byte lies beyond the stretch, an escaped line feed, a
// star right after a plain slash of source or condition text, a '$' of a single-quoted
// string, every byte of the code inside such a string) goes to the handler of its state,
// one byte at a time, with `cur_` and `charIndex` set; so do all other bytes of the
// directive and condition states, and every byte when `plainRuns` is off, which tests
// compare against. The loop keeps the state, the byte looked back at and the pending
// escape and star in registers while it takes runs and stops itself, and hands them to
// the members before a handler runs.
//
// note [block masks]
// The floor of this work is to load each byte once and jump from one stop to the next.
// The loop looks at a stretch in blocks of 64 bytes from its start: for the block that
// holds the byte a run starts at, one mask per set of stop bytes (bit i: byte i is a stop),
// worked out at its first use in the block from the form's vectors (scan_blocks.h) and
// kept while the next runs start in the same block (BlockCursor, scan/block_cursor.h). The
// end of a run is then the first set bit at or after its start, a shift and a trailing-zero
// count. Bytes before the run's start may have been rewritten into output since the mask
// was made; the ones at and after it have not (every handler and every step here writes
// only the bytes it has passed), so the bits that are looked at still hold. The loop is
// compiled for each form of the masks, byte by byte and SSE2, and the form is picked once
// (note [scan levels] in scan.cpp); tests run every form against the byte-at-a-time
// handlers.
//
// note [blanks deferred]
// Every byte the loop takes in unselected text comes out as a blank, whitespace excepted,
// whatever its state, and so do the bytes of each directive read in place. The loop leaves
// all of them as they are while it runs, and notes them as ranges instead: the one still
// open while the text is unselected, and the closed ones. They are blanked together when
// the loop hands over to the handlers (which put their own bytes), when the closed ones
// fill their arrays, and at the end. Blanking as it went cost a call per run, and stores
// over bytes the loop was about to load again for the next block's masks, which then had
// to wait for them.

// The handlers' bytes end where the loop can take runs again: in a state with runs, with
// no escape pending and no star that may open a block comment.
inline bool Ondrel::takesRuns(char next) const {
  if (!runsOn_ || escapePending_ || (sourcePrev_ == '/' && next == '*')) return false;
  switch (state) {
    case State::HaxeSource:
    case State::LineComment:
    case State::BlockComment:
    case State::SingleQuote:
    case State::DoubleQuote:
    case State::RegularExpression:
    case State::ConditionParenthesized: return true;
    default: return false;
  }
}

void Ondrel::throwWrongByteCount() const {
  throw InternalPreprocessException(
      *this, zorvik::format("Wrong number of bytes generated (expected 1, got {})", charsWritten));
}

namespace {

// The ranges of note [blanks deferred], blanked with the form's range blank (note [range
// blanks] in scan_blocks.h); the bytes up to `room` may be read and written back.
template <class Blocks>
class DeferredBlanks {
 public:
  DeferredBlanks(char* openFrom, const char* room) : open_(openFrom), room_(room) {}

  // Unselected text from `from` on, where none was open.
  ONDREL_LOOP_INLINE void open(char* from) { open_ = from; }

  // A directive read in place over [from, to): its bytes join the open range, which goes
  // on when the text after it is unselected, or are a range of their own. Which it is
  // depends on the input alone, so it is worked out without a branch.
  ONDREL_LOOP_INLINE void noteDirective(char* from, char* to, bool selectedAfter) {
    char* const start = open_ != nullptr ? open_ : from;
    open_ = selectedAfter ? nullptr : start;
    from_[closed_] = start;
    to_[closed_] = to;
    closed_ += selectedAfter ? 1 : 0;
    if (closed_ == kRanges) blankClosed();
  }

  // Blanks every range noted, the open one up to `to`; none is open after it.
  ONDREL_LOOP_INLINE void flush(char* to) {
    blankClosed();
    if (open_ != nullptr) {
      Blocks::blankRange(open_, to, room_);
      open_ = nullptr;
    }
  }

 private:
  ONDREL_LOOP_INLINE void blankClosed() {
    for (int i = 0; i < closed_; ++i) Blocks::blankRange(from_[i], to_[i], room_);
    closed_ = 0;
  }

  static constexpr int kRanges = 64;
  char* open_;        // where the open range begins, or null when the text is selected
  const char* room_;  // the end of what the reader holds
  int closed_ = 0;    // closed ranges noted in from_ and to_
  char* from_[kRanges];
  char* to_[kRanges];
};

}  // namespace

// The loop over one stretch, in the form of `Blocks`' masks. What the handlers keep in
// members (the state, sourcePrev_, the pending escape and star, runsOn_) it keeps in fields
// of its own while it takes runs and stops itself, in registers; they go back to the
// members whenever a handler runs, and at the end.
template <class Blocks>
class Ondrel::StretchRun {
 public:
  /// Runs the stretch [p, end) of `o`'s window into output.
  static void run(Ondrel& o, char* p, char* end) {
    BlockCursor<Blocks> blocks(p, end, o.heldEnd_);
    DeferredBlanks<Blocks> blanks(o.allActive() ? nullptr : p, o.heldEnd_);
    StretchRun(o, blocks, blanks, p, end).loop();
  }

 private:
  // Where a stop of source text leaves the loop.
  enum class After { Source, OtherState, Handler };

  StretchRun(Ondrel& o, BlockCursor<Blocks>& blocks, DeferredBlanks<Blocks>& blanks, char* p,
             char* end)
      : o_(o), blocks_(blocks), blanks_(blanks), p_(p), end_(end) {
    load();
  }

  ONDREL_LOOP_INLINE void loop() {
    while (p_ < end_) {
      if (!takeRuns()) runHandlers();
    }
    blanks_.flush(end_);
    store();
  }

  // What the state's runs and stops take from p_ on; false when the byte there goes to its
  // handler. sourcePrev_ is '/' in other states too (after "//", "~/"); their handler
  // takes the star then, as correctly as any byte.
  ONDREL_LOOP_INLINE bool takeRuns() {
    if (!runs_ || escape_ || (prev_ == '/' && *p_ == '*')) return false;
    switch (st_) {
      case State::HaxeSource: return takeSource();
      case State::LineComment: return takeLineComment();
      case State::BlockComment: return takeBlockComment();
      case State::SingleQuote:
      case State::DoubleQuote:
      case State::RegularExpression: return takeQuoted();
      case State::ConditionParenthesized: return takeCondition();
      default: return false;
    }
  }

  // Source text. A division, a line comment with the line break that ends it and a
  // directive read in place leave the loop in source text: those go round here, without
  // the checks and the dispatch of takeRuns.
  ONDREL_LOOP_INLINE bool takeSource() {
    for (;;) {
      char* q = blocks_.next(kSourceStops, kSourceKind, p_);
      if (q != p_) {
        prev_ = q[-1];
        p_ = q;
      }
      if (p_ == end_) return true;
      const char c = *p_;
      if (c == '/') {
        const After after = takeSlash();
        if (after != After::Source) return after == After::OtherState;
        continue;
      }
      if (c == '#') {
        if (!takeDirective()) return false;
        continue;
      }
      // A quote opens a string.
      st_ = c == '"' ? State::DoubleQuote : State::SingleQuote;
      escape_ = false;
      prev_ = c;
      ++p_;
      return true;
    }
  }

  // A slash of source text: a division, a line comment taken whole, or the opening of a
  // block comment or a regular expression. A slash whose next byte lies beyond the stretch
  // or that follows a plain slash goes to its handler.
  ONDREL_LOOP_INLINE After takeSlash() {
    if (prev_ == '/' || p_ + 1 == end_) return After::Handler;
    const char before = prev_;
    const char after = p_[1];
    prev_ = '/';
    if (before == '~') {
      st_ = State::RegularExpression;
      escape_ = false;
      ++p_;
      return After::OtherState;
    }
    if (after == '*') {
      st_ = State::BlockComment;
      star_ = false;
      prev_ = '*';
      p_ += 2;
      return After::OtherState;
    }
    ++p_;
    if (after != '/') return After::Source;  // a division
    ++p_;
    if (p_ < end_ && *p_ == '\n') {  // an empty comment: no look at the block's masks
      prev_ = 0;
      ++p_;
      return After::Source;
    }
    p_ = blocks_.next(kLineCommentStops, kLineCommentKind, p_);
    if (p_ == end_) {
      st_ = State::LineComment;
      return After::OtherState;
    }
    prev_ = 0;
    ++p_;
    return After::Source;
  }

  // A '#' of source text, offered to the in-place reader (note [directives in place] in
  // lib_directives.cpp); false when it leaves the directive to the handlers.
  ONDREL_LOOP_INLINE bool takeDirective() {
    o_.state = st_;
    char* resume;
    try {
      resume = o_.readDirectiveInPlace(p_, end_);
    } catch (...) {
      blanks_.flush(p_);
      throw;
    }
    if (resume == nullptr) return false;
    prev_ = 0;
    blanks_.noteDirective(p_, resume, o_.allActive());
    p_ = resume;
    return true;
  }

  // Up to the line break, which leaves the comment.
  ONDREL_LOOP_INLINE bool takeLineComment() {
    p_ = blocks_.next(kLineCommentStops, kLineCommentKind, p_);
    if (p_ == end_) return true;
    st_ = State::HaxeSource;
    prev_ = 0;
    ++p_;
    return true;
  }

  // Up to a slash, which closes the comment when a star of its text comes right before it.
  ONDREL_LOOP_INLINE bool takeBlockComment() {
    char* q = blocks_.next(kBlockCommentStops, kBlockCommentKind, p_);
    if (q != p_) {
      star_ = q[-1] == '*';
      p_ = q;
      if (p_ == end_) return true;
    }
    if (star_) {
      st_ = State::HaxeSource;
      prev_ = 0;
    }
    star_ = false;
    ++p_;
    return true;
  }

  // A string or a regular expression, up to its closing byte. An escape goes with the byte
  // it escapes; an escaped line feed, one beyond the stretch, and a '$' of a single-quoted
  // string go to the handler.
  ONDREL_LOOP_INLINE bool takeQuoted() {
    p_ = st_ == State::SingleQuote ? blocks_.next(kSingleQuoteStops, kSingleQuoteKind, p_)
         : st_ == State::DoubleQuote
             ? blocks_.next(kDoubleQuoteStops, kDoubleQuoteKind, p_)
             : blocks_.next(kRegularExpressionStops, kRegularExpressionKind, p_);
    if (p_ == end_) return true;
    const char c = *p_;
    if (c == '$') return false;
    if (c == '\\') {
      if (p_ + 1 == end_ || p_[1] == '\n') return false;
      p_ += 2;
      return true;
    }
    st_ = State::HaxeSource;  // the closing quote or slash
    prev_ = 0;
    ++p_;
    return true;
  }

  // Condition text: collected, and blank but for its whitespace; its stops go to the
  // handler.
  ONDREL_LOOP_INLINE bool takeCondition() {
    char* q = blocks_.next(kParenthesizedStops, kParenthesizedKind, p_);
    if (q == p_) return false;
    prev_ = q[-1];
    o_.parenDepth += std::count(p_, q, '(');
    o_.directiveText.append(p_, static_cast<size_t>(q - p_));
    blankRun(p_, q, o_.heldEnd_);
    p_ = q;
    return p_ == end_;
  }

  // The handlers, one byte at a time, until the loop can take runs again.
  ONDREL_LOOP_INLINE void runHandlers() {
    blanks_.flush(p_);
    store();
    do {
      o_.cur_ = p_;
      o_.charIndex = o_.stretchIndex_ + static_cast<uint64_t>(p_ - o_.stretch_);
      char c = o_.currentChar = *p_;
      o_.handleCurrent(c);
      if (o_.charsWritten != 1) o_.throwWrongByteCount();
      o_.charsWritten = 0;
      ++p_;
    } while (p_ < end_ && !o_.takesRuns(*p_));
    load();
    if (!o_.allActive()) blanks_.open(p_);
  }

  // The handlers' members, to and from the loop's registers.
  ONDREL_LOOP_INLINE void load() {
    st_ = o_.state;
    prev_ = o_.sourcePrev_;
    escape_ = o_.escapePending_;
    star_ = o_.starPending_;
    runs_ = o_.runsOn_;
  }
  ONDREL_LOOP_INLINE void store() {
    o_.state = st_;
    o_.sourcePrev_ = prev_;
    o_.escapePending_ = escape_;
    o_.starPending_ = star_;
  }

  Ondrel& o_;
  BlockCursor<Blocks>& blocks_;
  DeferredBlanks<Blocks>& blanks_;
  char* p_;          // the next byte to take
  char* const end_;  // the stretch's end
  State st_;         // state
  char prev_;        // sourcePrev_
  bool escape_;      // escapePending_
  bool star_;        // starPending_
  bool runs_;        // runsOn_
};

template void Ondrel::StretchRun<ScalarBlocks>::run(Ondrel&, char*, char*);
#if defined(__SSE2__)
template void Ondrel::StretchRun<Sse2Blocks>::run(Ondrel&, char*, char*);
#endif

void Ondrel::runStretch(char* p, char* end) {
  switch (blockLevel) {
#if defined(__SSE2__)
    case BlockLevel::Sse2: return StretchRun<Sse2Blocks>::run(*this, p, end);
#endif
    default: return StretchRun<ScalarBlocks>::run(*this, p, end);
  }
}

}  // namespace ondrel

#undef ONDREL_LOOP_INLINE
