#pragma once
// Ondrel: one run of the preprocessor over one input text. Its parts live in these files:
//   lib.cpp            the streams and the fronts: setInput/setOutput and their stream forms,
//                      bufferStreams, prepareStreams, flushOutput, closeStreams,
//                      preprocessString;
//   lib_states.cpp     the run over the window (preprocess, emit) and the source scanner's
//                      states: Haxe source, comments, quoted literals; stateName;
//   run_loop.cpp       the run loop over one stretch (runStretch);
//   lib_directives.cpp the directive and condition-text states, handleDirective and the
//                      in-place directive reader;
//   lib_condition.cpp  the conditions: parseCondition, evaluateCondition and its tree form,
//                      evaluateNode, indexDefines, completeCondition; the engine itself is
//                      in condition/.
// Behind it stand units of their own, each with its test beside it:
//   block_stack.h            the open #if blocks and their selection (ifStack, allActive);
//   remembered_conditions.h  the values of this run's conditions, by text and by line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ondrel/block_stack.h"
#include "ondrel/condition/defines.h"
#include "ondrel/condition/interpolated_string.h"
#include "ondrel/exceptions.h"
#include "ondrel/platform/stream.h"
#include "ondrel/remembered_conditions.h"
#include "ondrel/scan/charclass.h"
#include "ondrel/scan/scan.h"
#include "ondrel/util.h"

namespace pellory {
class TokGold;
}

namespace ondrel {

class ConditionMachine;

class Ondrel {
 public:
  /// The scanner's lexical states; the numbers show in "Unknown state '{}'".
  enum class State : int32_t {
    HaxeSource = 0,
    PreprocessorDirective = 1,
    LineComment = 2,
    BlockComment = 3,
    SingleQuote = 4,
    DoubleQuote = 5,
    RegularExpression = 6,
    ConditionStart = 7,
    ConditionIdentifier = 8,
    ConditionParenthesized = 9,
    ConditionDoubleQuote = 10,  // a string, a comment inside a condition
    ConditionSingleQuote = 11,
    ConditionBlockComment = 12,
    ConditionLineComment = 13,
    ErrorMessageStart = 14,  // after an #error in selected text: its message, if any
    ErrorMessageDoubleQuote = 15,
    ErrorMessageSingleQuote = 16,
    LineDirective = 17,  // "#line" in selected text, then its number
    LineNumberStart = 18,
    LineNumber = 19,
  };

  /// One open `#if` block (block_stack.h).
  using IfState = ondrel::IfState;

  Ondrel() = default;
  Ondrel(const Ondrel&) = delete;
  Ondrel& operator=(const Ondrel&) = delete;

  /// Opens `name` for reading (zorvik::IoError naming it when that fails); "" = standard input.
  void setInput(const std::string& name);
  /// Uses `stream` (not owned), or standard input when null.
  void setInputStream(InputStream* stream);
  /// Creates or truncates `name` (zorvik::IoError when that fails); "" = standard output.
  void setOutput(const std::string& name);
  /// Uses `stream` (not owned), or standard output when null.
  void setOutputStream(OutputStream* stream);
  /// Puts a buffered stream over `output` when there is one; `input` is read in blocks by
  /// the reader itself.
  void bufferStreams();
  /// The reader's look-ahead and look-behind over a stream, as the scanner needs them.
  static constexpr int32_t kLookAhead = 16;
  static constexpr int32_t kLookBehind = 1;
  /// Readies a run over streams once `input` and `output` are set: bufferStreams, then
  /// `buffer` over `input` with kLookAhead and kLookBehind.
  void prepareStreams();

  /// The run loop over `buffer`. Returns the output text when `toOutputStream` is false, and
  /// "" when it is true. Throws a PreprocessException for an error in the input and
  /// zorvik::IoError for a failing read or write; nothing is flushed then.
  std::string preprocess(bool toOutputStream);

  /// Preprocesses `source` in memory with `defines`; touches no stream.
  static std::string preprocessString(std::string source, std::vector<std::string> defines = {});

  /// Emits one output character for the current input character. It takes the input
  /// character's place in the reader's window, from where the run loop writes it out.
  void put(char c) {
    ++charsWritten;
    *cur_ = c;
  }

  /// True when every open block has its current branch selected (also with none open).
  bool allActive() const { return blocks_.allActive(); }
  /// The open #if blocks, innermost last; the block stack changes them.
  const std::vector<IfState>& ifStack() const { return blocks_.blocks(); }
  /// Emits the current character of source, comment or literal text: itself in selected
  /// text, a blank elsewhere unless it is whitespace.
  void putSource(char c) { put(allActive() || isWhitespace(c) ? c : ' '); }

  /// Applies a complete directive word ("#if", "#else", "#elseif", "#end", "#error");
  /// throws NoMatchingIfException or ErrorDirectiveException where it does not fit.
  void handleDirective(std::string_view word);
  /// The value of a condition text as the directive reader collected it, for `defines`.
  /// Throws ConditionalExpressionException when it does not parse, and, when `evaluate` is
  /// set, when its evaluation fails (haxe's errors). With `evaluate` false the condition is
  /// only checked, and false is returned.
  bool evaluateCondition(std::string_view conditionText, bool evaluate = true);
  /// evaluateCondition on the parse tree alone, as it answers when the fast path finds a
  /// syntax error: every failure with its exact message.
  bool evaluateConditionByTree(const std::string& conditionText, bool evaluate = true);
  /// Builds the hashed lookup of `defines` (once per run, at the first condition); call it
  /// again after changing `defines` between conditions (it also forgets the values of the
  /// conditions evaluated so far).
  void indexDefines();
  /// Reads the defines from `shared` (which must outlive the run) in place of `defines`: the
  /// files of a tree run share one table, built once.
  void useDefines(const SharedDefines& shared) {
    sharedDefines_ = &shared;
    remembered_.dropDefines();  // indexed again at the next condition
  }
  /// The root of a condition's parse tree, from the shared tokeniser and parser; throws
  /// their error when the text does not parse.
  std::shared_ptr<pellory::TokGold> parseCondition(const std::string& conditionText);
  /// The truth of a condition's parse tree; InternalPreprocessException for a node no rule
  /// of the grammar makes, zorvik::Error with haxe's message when its evaluation fails. See
  /// note [iterative evaluation] in condition/condition.cpp.
  bool evaluateNode(const pellory::TokGold& node);

  /// Flushes `output` (after a successful run).
  void flushOutput();
  /// Closes the streams this object opened itself (after a successful run).
  void closeStreams();

  /// Where the current character stands, as haxe counts it (note [positions] in
  /// lib_position.cpp); at the end of the input, one past its last character.
  Position position() const;

  InputStream* input = nullptr;      // where characters are read from
  OutputStream* output = nullptr;    // where characters go when toOutputStream is set
  ReadAdjacentBuffer buffer;         // the reader the run consumes; loaded by the caller
  bool closeInput = false;           // input was opened here and is closed after a run
  bool closeOutput = false;          // output was opened here and is closed after a run
  std::vector<std::string> defines;  // define entries "NAME" or "NAME=VALUE", command-line order

  State state = State::HaxeSource;  // current scanner state
  uint64_t charIndex = 0;           // 0-based index of the current input character
  std::string directiveText;        // directive word or condition being read
  char currentChar = 0;             // the character being handled
  int64_t parenDepth = 0;           // parentheses open in a parenthesised condition
  bool toOutputStream = false;      // output goes to `output`, else to outputText
  std::string outputText;           // the output when toOutputStream is false
  int32_t charsWritten = 0;         // output characters for the current input character
  bool plainRuns = true;            // runs of plain bytes in one go (note [plain runs]); off,
                                    // every byte goes through its handler (for tests)
  BlockLevel blockLevel = activeBlockLevel();  // the run loop's form; tests pick each one

 private:
  void runStretch(char* p, char* end);  // see note [plain runs]; runs blockLevel's form
  template <class Blocks>
  class StretchRun;                 // of that loop (run_loop.cpp)
  bool takesRuns(char next) const;  // the loop can take runs again at `next`
  [[noreturn]] void throwWrongByteCount() const;
  void emit(const char* p, size_t n);  // output bytes, to `output` or outputText
  void handleCurrent(char c);          // dispatches to the state's handler
  void checkEndOfInput();
  /// The character after the current one as 0..255, or -1 when the input ends here.
  int peekNext() const { return cur_ + 1 < heldEnd_ ? static_cast<unsigned char>(cur_[1]) : -1; }
  /// The character `n` (at most the reader's look-ahead, 16) after the current one, as
  /// 0..255, or -1 when the input ends before it.
  int peekAhead(size_t n) const {
    return heldEnd_ - cur_ > static_cast<std::ptrdiff_t>(n) ? static_cast<unsigned char>(cur_[n])
                                                            : -1;
  }

  // Source scanner states.
  void handleHaxeSource(char c);
  void beginDirective();
  char* readDirectiveInPlace(char* at, char* end);  // note [directives in place]
  void openStringCode();                            // see note [string code] in lib_states.cpp
  void closeStringCode();
  bool startsWithByteOrderMark();
  void handleLineComment(char c);
  void handleBlockComment(char c);
  void handleQuoted(char c, char closing);
  void leaveConstruct() {  // a comment or literal closed at the current character
    state = State::HaxeSource;
    sourcePrev_ = 0;
  }

  // Directive and condition states.
  void handlePreprocessorDirective(char c);
  void handleConditionStart(char c);
  void handleConditionIdentifier(char c);
  void handleConditionParenthesized(char c);
  void handleConditionQuoted(char c);
  void handleConditionBlockComment(char c);
  void handleConditionLineComment(char c);
  void putConditionByte(char c) {  // joins the condition text, blank but for whitespace
    directiveText += c;
    put(isWhitespace(c) ? c : ' ');
  }
  // A string or comment inside a condition (note [condition text] in lib_directives.cpp).
  void enterConditionConstruct(State construct) {
    conditionOuter_ = state;
    state = construct;
  }
  void leaveConditionConstruct() {
    state = conditionOuter_;
    sourcePrev_ = 0;
  }
  void completeCondition();  // evaluates directiveText and applies the #if or #elseif
  // The define table conditions read, built at the first condition (indexDefines).
  const DefineTable& defineTable() {
    if (remembered_.defines() == nullptr) indexDefines();
    return *remembered_.defines();
  }
  // #error's message and #line (note [error and line] in lib_directives.cpp).
  void handleErrorMessageStart(char c);
  void handleErrorMessage(char c, char closing);
  bool lineDirectiveAhead() const;
  void handleLineDirective(char c);
  void handleLineNumberStart(char c);
  void handleLineNumber(char c);
  void completeLineNumber();
  void walkConditionTree(const pellory::TokGold& root, ConditionMachine& machine);
  /// The open blocks a directive here cannot continue or close: in the code of a string,
  /// those opened outside that code.
  size_t blockFloor() const { return codeFrames_.empty() ? 0 : codeFrames_.back().ifDepth; }
  /// Throws NoMatchingIfException for the directive `word` unless `fit` says it fits.
  void requireFit(BlockStack::Fit fit, std::string_view word) const;

  // Positions (note [positions] in lib_position.cpp).
  static constexpr size_t kMaxStretch = size_t{1} << 16;  // bytes run between two position
                                                          // updates
  void resetPositions();
  void beginStretch(char* begin, char* end);
  void finishStretch();
  uint64_t charactersIn(const char* from, const char* to, size_t* overhang) const;
  Position actualPosition() const;  // position() before "#line" renumbers it

  std::vector<std::unique_ptr<InputStream>> ownedInputs_;
  std::vector<std::unique_ptr<OutputStream>> ownedOutputs_;
  char* cur_ = nullptr;            // the current character, in the reader's window
  const char* heldEnd_ = nullptr;  // the end of what the reader holds (for peekNext)
  const char* stretch_ = nullptr;  // the first character of the stretch being run
  uint64_t stretchIndex_ = 0;      // its charIndex
  bool outputInWindow_ = false;    // a text-form run whose output is the reader's window
  bool escapePending_ = false;     // the previous character inside a literal was an escaping '\'
  bool starPending_ = false;       // the previous character was a '*' of a block comment's text
  char sourcePrev_ = 0;            // the previous character when it was plain source text, else 0
                                   // (note [one construct per byte])
  bool readingElseif_ = false;     // the condition being read belongs to an #elseif
  State conditionOuter_ = State::ConditionParenthesized;  // the condition state a string or
                                                          // comment in a condition returns to
  // The code of a single-quoted string being read, innermost last (note [string code]).
  struct CodeFrame {
    int64_t braces;   // braces open in it, its own '{' included
    size_t ifDepth;   // ifStack's size where it opened
    bool directives;  // it stands in selected text, and a '#' in it starts a directive
  };
  std::vector<CodeFrame> codeFrames_;
  bool runsOn_ = true;        // plainRuns, and no code of a string is being read
  bool dollarTaken_ = false;  // the next '$' of a single-quoted string is the second of "$$"
  uint64_t shebangAt_ = 0;    // where a "#!" line may stand: 0, or 3 after a byte order mark
  Position errorAt_;          // where the #error whose message is being read stands

  // Positions (note [positions]).
  uint64_t linesBefore_ = 0;      // line breaks before the current stretch
  uint64_t lineCharsBefore_ = 0;  // characters of the current line before the stretch
  size_t carrySkip_ = 0;          // bytes at the stretch's start that finish a character
                                  // counted before it
  const char* stretchEnd_ = nullptr;
  LineBreaks stretchBreaks_;  // the line breaks of the whole stretch
  bool stretchHigh_ = false;  // the stretch holds bytes above 127; its input is in original_
  std::string original_;      // that input, with the look-ahead after it
  mutable const char* countedTo_ = nullptr;     // the stretch's breaks counted up to here,
  mutable uint64_t countedLines_ = 0;           // how many there were,
  mutable const char* lastBreakEnd_ = nullptr;  // and one past the last of them
  // "#line N": lines from `renumberFrom_` on are reported `renumberBy_` later, the ones
  // before it `renumberedBefore_` later.
  uint64_t renumberFrom_ = 0;
  int64_t renumberBy_ = 0;
  int64_t renumberedBefore_ = 0;
  InterpolatedString conditionString_;  // follows a string in a condition
  // What a bare condition's token is so far (note [bare conditions]).
  enum class BareToken : uint8_t {
    Name,
    Zero,
    Integer,
    Hex,
    Fraction,
    LeadingFraction,
    Exponent,
    ExponentDigits,
    Done
  };
  BareToken bareToken_ = BareToken::Name;
  // Whether the byte at `at` continues the bare token `token` (which it updates); the bytes
  // up to `heldEnd` may be looked at. See note [bare conditions].
  static bool continuesBareToken(BareToken& token, const char* at, const char* heldEnd);
  static BareToken startBareToken(char c);  // the token a bare condition's first byte begins
  const char* conditionEndInPlace(const char* from, const char* end) const;
  const char* conditionInPlace(const char* from, const char* end, bool evaluate, bool& value);
  static const char* parenthesizedEnd(const char* q, const char* end);
  BlockStack blocks_;                // the open #if blocks (ifStack)
  RememberedConditions remembered_;  // the conditions' values found so far, and the define
                                     // table they read
  const SharedDefines* sharedDefines_ = nullptr;  // set by useDefines()
  DefineTable ownDefines_;                        // `defines` by name, built by indexDefines()
};

/// The display name of a state: "Haxe Source", "Block Comment", ...; "{unknown: #N}" else.
std::string stateName(Ondrel::State state);

}  // namespace ondrel
