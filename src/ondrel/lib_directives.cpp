// Directives: the word after '#', the condition after #if and #elseif, and the stack of open
// blocks that decides which source text is selected. Every character of a directive comes
// out as a blank, except whitespace inside and after a condition.

#include "ondrel/charclass.h"
#include "ondrel/lib.h"
#include "zorvik/format.h"

namespace ondrel {

namespace {

enum class Directive { None, If, Elseif, Else, End, Error };

// The directive a word names, decided by its length and one compare.
Directive directiveOf(const std::string& word) {
  auto is = [&word](const char* name) { return word.compare(0, word.size(), name) == 0; };
  switch (word.size()) {
    case 3: return is("#if") ? Directive::If : Directive::None;
    case 4: return is("#end") ? Directive::End : Directive::None;
    case 5: return is("#else") ? Directive::Else : Directive::None;
    case 6: return is("#error") ? Directive::Error : Directive::None;
    case 7: return is("#elseif") ? Directive::Elseif : Directive::None;
    default: return Directive::None;
  }
}

bool isIdentifierChar(int c) {
  return c >= 0 && (isLetterOrDigit(static_cast<char>(c)) || c == '_');
}

}  // namespace

void Ondrel::setSelected(IfState& block, bool selected) {
  if (block.selected != selected) {
    if (selected) {
      --unselectedBlocks;
    } else {
      ++unselectedBlocks;
    }
  }
  block.selected = selected;
}

// The character after '#' always joins the word, which then runs on through lowercase
// letters; the word is judged at its last character by looking one ahead.
void Ondrel::handlePreprocessorDirective(char c) {
  put(' ');
  directiveText += c;
  int after = peekNext();
  if (after >= 0 && isLowercaseLetter(static_cast<char>(after))) return;
  if (directiveOf(directiveText) == Directive::None) {
    throw InvalidDirectiveException(*this, directiveText);
  }
  handleDirective(directiveText);
}

void Ondrel::handleDirective(const std::string& word) {
  Directive directive = directiveOf(word);
  if (directive == Directive::If || directive == Directive::Elseif) {
    if (directive == Directive::Elseif) {
      if (ifStack.empty()) throw NoMatchingIfException(*this, word, false);
      if (ifStack.back().inElse) throw NoMatchingIfException(*this, word, true);
    }
    readingElseif_ = directive == Directive::Elseif;
    state = State::ConditionStart;
    directiveText.clear();
  } else if (directive == Directive::Else) {
    if (ifStack.empty()) throw NoMatchingIfException(*this, word, false);
    IfState& block = ifStack.back();
    if (block.inElse) throw NoMatchingIfException(*this, word, true);
    block.inElse = true;
    setSelected(block, !block.branchTaken);
    block.branchTaken = true;
    state = State::HaxeSource;
  } else if (directive == Directive::End) {
    if (ifStack.empty()) throw NoMatchingIfException(*this, word, false);
    if (!ifStack.back().selected) --unselectedBlocks;
    ifStack.pop_back();
    state = State::HaxeSource;
  } else if (directive == Directive::Error) {
    // Only an #error that stands in selected text stops the run.
    if (allActive()) throw ErrorDirectiveException(*this);
    state = State::HaxeSource;
  } else {
    throw InternalPreprocessException(*this,
                                      zorvik::format("Unexpected directive '{}'", word));
  }
}

void Ondrel::handleConditionStart(char c) {
  directiveText += c;
  if (isWhitespace(c)) return put(c);
  put(' ');
  if (c == '!') return;
  if (c == '(') {
    state = State::ConditionParenthesized;
    parenDepth = 1;
  } else {
    state = State::ConditionIdentifier;
  }
}

// A bare identifier ends at the first character that cannot belong to it. That character
// is not part of the condition nor of the directive: it is source text and is scanned as
// such, so "#if A//c" keeps its comment and "#if A#end" closes the block. A '.' followed by
// an identifier character joins dotted names such as target.sys.
void Ondrel::handleConditionIdentifier(char c) {
  if (isIdentifierChar(static_cast<unsigned char>(c)) ||
      (c == '.' && isIdentifierChar(peekNext()))) {
    directiveText += c;
    return put(' ');
  }
  completeCondition();
  handleHaxeSource(c);
}

void Ondrel::handleConditionParenthesized(char c) {
  directiveText += c;
  if (isWhitespace(c)) return put(c);
  put(' ');
  if (c == '(') {
    ++parenDepth;
  } else if (c == ')' && --parenDepth == 0) {
    completeCondition();
  }
}

}  // namespace ondrel
