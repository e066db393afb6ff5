/*
 * Classifies a literal's bytes one call at a time, against a stack of what encloses them. feed()
 * picks its rules from the top of that stack and pushes or pops as delimiters go by. A two-byte
 * token is recognised at its first byte through `next`, and the call for its second byte only
 * hands out the stored part, so bytes must be fed in order, without gaps.
 */
#include "ondrel/condition/interpolated_string.h"

namespace ondrel {

InterpolatedString::Part InterpolatedString::feed(char c, int next) {
  if (pending_) {
    pending_ = false;  // the second byte of a token read with its first
    return pendingPart_;
  }
  const Inside inside = !nesting_.empty() ? nesting_.back()
                        : doubleQuoted_   ? Inside::Double
                                          : Inside::Single;
  switch (inside) {
    case Inside::Single:
    case Inside::Double:
      if (escape_) {
        escape_ = false;
        return Part::Text;
      }
      if (c == '\\') {
        escape_ = true;
        return Part::Text;
      }
      if (c == (inside == Inside::Single ? '\'' : '"')) {
        if (nesting_.empty()) return Part::Closed;
        nesting_.pop_back();
        return Part::Code;
      }
      if (inside == Inside::Single && c == '$' && next == '{') {
        nesting_.push_back(Inside::Code);
        // Otherwise the '{' would be read as code and nest again, and the matching '}' would leave
        // the literal still in code.
        pending_ = true;
        pendingPart_ = Part::Code;
        return Part::Code;
      }
      return Part::Text;
    case Inside::Code:
      switch (c) {
        case '{': nesting_.push_back(Inside::Code); break;
        case '}': nesting_.pop_back(); break;
        case '"': nesting_.push_back(Inside::Double); break;
        case '\'': nesting_.push_back(Inside::Single); break;
        case '/':
          if (next != '*' && next != '/') break;
          nesting_.push_back(next == '*' ? Inside::BlockComment : Inside::LineComment);
          pending_ = true;
          pendingPart_ = Part::Comment;
          return Part::Comment;
        default: break;
      }
      return Part::Code;
    case Inside::BlockComment:
      if (c == '*' && next == '/') {
        nesting_.pop_back();
        pending_ = true;
        pendingPart_ = Part::Comment;
      }
      return Part::Comment;
    case Inside::LineComment:
      if (c == '\n' || c == '\r') {
        nesting_.pop_back();
        return Part::Code;  // the line break stays in the code
      }
      return Part::Comment;
  }
  return Part::Text;
}

}  // namespace ondrel
