#pragma once
// The typed values of a condition and what haxe does with them: truth, comparisons with
// their coercions, semantic versions, and the messages of evaluation errors. Values view
// the condition text and the define values; nothing here allocates unless a string
// literal holds an escape or an error message is built.

#include <cstdint>
#include <string>
#include <string_view>

namespace ondrel {

struct DefineEntry;

/// What a failed evaluation says; the details sit in the EvalError that carries it.
enum class EvalErrorKind : uint8_t {
  CannotCompare,         // "Cannot compare {} and {}"
  InvalidVersion,        // "Invalid version string \"{}\". Should follow SemVer."
  InvalidCondition,      // "Invalid condition expression" (-x, f("1"))
  UnsupportedOperation,  // "Unsupported operation" (1 + 2)
};

/// One value on the evaluator's stack.
struct CondValue {
  // Path: a name and its fields (a.b.c), not looked up yet: a call or a field may follow.
  enum class Kind : uint8_t { Null, Bool, Number, String, Version, Path, Error };
  Kind kind = Kind::Null;
  bool boolean = false;   // Bool: the value
  bool literal = false;   // Number, String: a literal outside parentheses (into which a
                          // unary '-' folds; version() takes one)
  double number = 0;      // Number: the value
  std::string_view text;  // String: the text; Version: the string; Path: the dotted name
  uint32_t error = 0;     // Error: index of its EvalError in the evaluator's list
  const DefineEntry* define = nullptr;  // String, Version: the define whose value `text` is,
                                        // read once as a number and a version

  static CondValue null() { return CondValue{}; }
  static CondValue ofBool(bool b) {
    CondValue v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
  }
  static CondValue ofNumber(double n, bool literal) {
    CondValue v;
    v.kind = Kind::Number;
    v.number = n;
    v.literal = literal;
    return v;
  }
  static CondValue ofString(std::string_view text, bool literal) {
    CondValue v;
    v.kind = Kind::String;
    v.text = text;
    v.literal = literal;
    return v;
  }
  static CondValue ofVersion(std::string_view text) {
    CondValue v;
    v.kind = Kind::Version;
    v.text = text;
    return v;
  }
  static CondValue ofPath(std::string_view name) {
    CondValue v;
    v.kind = Kind::Path;
    v.text = name;
    return v;
  }
  static CondValue ofError(uint32_t index) {
    CondValue v;
    v.kind = Kind::Error;
    v.error = index;
    return v;
  }
};

/// An evaluation error with what its message needs (texts owned: the values it names may
/// be gone when the message is built).
struct EvalError {
  EvalErrorKind kind;
  std::string first;   // CannotCompare: the left operand described; InvalidVersion: the text
  std::string second;  // CannotCompare: the right operand described
};

/// haxe's message for `error`.
std::string evalErrorMessage(const EvalError& error);

/// haxe's truth: false for false, null and the number 0; true for every string (also ""
/// and "0"), every other number and every version. A path is looked up before.
inline bool isTrue(const CondValue& v) {
  switch (v.kind) {
    case CondValue::Kind::Null: return false;
    case CondValue::Kind::Bool: return v.boolean;
    case CondValue::Kind::Number: return v.number != 0;  // NaN is true, as for haxe
    default: return true;
  }
}

/// A semantic version as haxe reads it: MAJOR.MINOR.PATCH, each an integer as OCaml reads
/// one (0x1, 0b11, 1_0, +1), then optionally '-' and a non-empty pre-release text whose
/// dot-separated parts are numbers where they read as integers and texts otherwise. A
/// build part after the pre-release ('+' and the rest) is dropped.
struct SemVersion {
  int64_t release[3] = {0, 0, 0};
  bool hasPre = false;
  std::string_view pre;  // after the first '-', to a '+'; empty: no parts
};
/// Parses `text`; false when it is no version haxe accepts.
bool parseVersion(std::string_view text, SemVersion& out);
/// -1, 0 or 1, as haxe orders versions: by release, then a pre-release below none, then
/// part by part (a number below a text, numbers by value, texts by bytes, a prefix first).
int compareVersions(const SemVersion& a, const SemVersion& b);
/// The version written as haxe writes it in messages: "1.2.3-alpha.1", numbers canonical.
std::string versionText(const SemVersion& v);

/// A string read as a number as haxe's float_of_string does (underscores dropped, leading
/// whitespace, decimal, hexadecimal, inf and nan accepted; nothing may follow). False when
/// it is none.
bool stringToNumber(std::string_view text, double& out);
/// A number as haxe writes it in messages ("%.12g", with a '.' added to plain integers: "5.").
std::string numberText(double n);
/// -1, 0 or 1 with OCaml's order of floats (NaN equal to itself and below every number).
int compareNumbers(double a, double b);

/// Unescapes the inside of a string literal into `out`. False, with the offending escape
/// (such as "\q") in `badEscape`, for an escape haxe does not know.
bool unescapeLiteral(std::string_view inside, std::string& out, std::string& badEscape);

/// Reads the string literal that opens at text[start] (a '"' or a '\'') as haxe's lexer
/// reads it: a backslash escapes the byte after it, and a single-quoted string may hold
/// code in ${…}, with nested braces, strings (whose own quotes do not close the literal)
/// and comments. Returns the index one past its closing quote, or npos when the text ends
/// first. With `value`, also sets *value to the literal's value: escapes read, and the code
/// of ${…} as haxe keeps it, its comments dropped and its strings' values between their
/// quotes; false then in *valid, with the escape in *badEscape, for an escape haxe refuses.
/// See note [interpolated strings].
size_t readStringLiteral(std::string_view text, size_t start, std::string* value = nullptr,
                         bool* valid = nullptr, std::string* badEscape = nullptr);

}  // namespace ondrel
