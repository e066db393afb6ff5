#include "ondrel/condition/condition_machine.h"

#include "zorvik/error.h"
#include "zorvik/text.h"

namespace ondrel {

// note [value stack]
// An LALR parser shifts terminals and reduces rules in exactly the order a bottom-up walk of
// the parse tree visits them, so a condition can be evaluated while it is parsed, on a stack
// of typed values (CondValue) that runs beside the parser's state stack. A shift pushes the
// value of a terminal that has one (an identifier's text, a literal's number or string) and
// nothing for an operator or a parenthesis, and a reduction pops one value per operand of its
// rule (its nonterminals and valued terminals, counted at load) and pushes the rule's result,
// computed by the operation the rule was mapped to at load (ConditionRules); a unit rule
// leaves the stack as it is. A million nested parentheses therefore push no value at all. No
// tree is built, and values view the condition text and the define values, so the common
// condition allocates nothing once the stacks have grown.
//
// haxe does not evaluate the right operand of && and || when the left one decides, and an
// error there (a bad comparison, an invalid version) is then no error. Bottom-up, the right
// operand is evaluated before the operator is reduced, so an evaluation error is not thrown
// where it happens: it becomes an Error value, which every operation passes on (the first
// operand's error first, as haxe evaluates left to right), and which && and || drop when
// their left operand decides. Only an Error that reaches the root is the condition's error.
// Syntax errors (a parse error, an unknown escape) are not values: they fail the condition
// wherever it stands.

bool ConditionMachine::shift(int32_t symbol, std::string_view text) {
  CondValue value;
  switch (rules_->terminals[static_cast<size_t>(symbol)]) {
    case CondTerminal::Ident:
    case CondTerminal::FieldName:
      value = CondValue::ofPath(text);  // Name and Field make the path of it
      break;
    case CondTerminal::Number: {
      double number = 0;
      stringToNumber(text, number);  // the grammar's number forms all read
      value = CondValue::ofNumber(number, true);
      break;
    }
    case CondTerminal::String: {
      std::string_view inside = text.substr(1, text.size() - 2);
      bool plain = inside.find('\\') == std::string_view::npos &&
                   (text[0] == '"' || inside.find("${") == std::string_view::npos);
      if (!plain) {
        bool valid = true;
        std::string bad;
        readStringLiteral(text, 0, &scratch_, &valid, &bad);
        if (!valid) {
          syntaxError_ = "Invalid escape sequence " + zorvik::escapeControls(bad);
          return false;
        }
        cooked_.push_back(scratch_);
        inside = cooked_.back();
      }
      value = CondValue::ofString(inside, true);
      break;
    }
    case CondTerminal::Other: return true;  // an operator or a parenthesis brings no value
  }
  values_.push_back(value);
  return true;
}

// A path stands for the value of the define it names, null when there is none; every
// operation but a field and a call takes it so.
CondValue ConditionMachine::resolve(const CondValue& v) const {
  if (v.kind != CondValue::Kind::Path) return v;
  const DefineEntry* entry = defines_->entry(v.text);
  if (entry == nullptr) return CondValue::null();
  CondValue value = CondValue::ofString(entry->value, false);
  value.define = entry;
  return value;
}

void ConditionMachine::reduce(int32_t rule) {
  const CondOp op = rules_->ops[static_cast<size_t>(rule)];
  const size_t length = rules_->valueCounts[static_cast<size_t>(rule)];
  CondValue* v = values_.data() + (values_.size() - length);  // the rule's operands
  CondValue result;
  switch (op) {
    case CondOp::Group:
      result = resolve(v[0]);
      result.literal = false;  // -(1) and version(("1.2.3")) take no literal
      break;
    case CondOp::Or:
    case CondOp::And: {
      const CondValue left = resolve(v[0]);
      const CondValue right = resolve(v[1]);
      if (left.kind == CondValue::Kind::Error) {
        result = left;
      } else if (isTrue(left) == (op == CondOp::Or)) {
        result = CondValue::ofBool(op == CondOp::Or);  // decided: the right side is not looked at
      } else if (right.kind == CondValue::Kind::Error) {
        result = right;
      } else {
        result = CondValue::ofBool(isTrue(right));
      }
      break;
    }
    case CondOp::Equal:
    case CondOp::NotEqual:
    case CondOp::Less:
    case CondOp::LessEqual:
    case CondOp::Greater:
    case CondOp::GreaterEqual: result = compare(op, resolve(v[0]), resolve(v[1])); break;
    case CondOp::Arithmetic: {
      // haxe evaluates both operands, left first, before it refuses the operator.
      const CondValue left = resolve(v[0]);
      const CondValue right = resolve(v[1]);
      result = left.kind == CondValue::Kind::Error    ? left
               : right.kind == CondValue::Kind::Error ? right
                                                      : fail(EvalErrorKind::UnsupportedOperation);
      break;
    }
    case CondOp::Not: {
      const CondValue operand = resolve(v[0]);
      result =
          operand.kind == CondValue::Kind::Error ? operand : CondValue::ofBool(!isTrue(operand));
      break;
    }
    case CondOp::Negate:
      if (v[0].kind == CondValue::Kind::Number && v[0].literal) {
        result = CondValue::ofNumber(-v[0].number, true);
      } else {
        result = fail(EvalErrorKind::InvalidCondition);  // haxe does not look at the operand
      }
      break;
    case CondOp::Unevaluated:
    case CondOp::CallNoArguments: result = fail(EvalErrorKind::InvalidCondition); break;
    case CondOp::Pass:  // <A> ::= <B>: the value stays as it is
    case CondOp::Name:
    case CondOp::StringLiteral:
    case CondOp::NumberLiteral: result = v[0]; break;
    case CondOp::Field:
      result = v[0].kind == CondValue::Kind::Path
                   ? CondValue::ofPath(joinPath(v[0].text, v[1].text))
                   : fail(EvalErrorKind::InvalidCondition);
      break;
    case CondOp::Arguments:
      result = CondValue::null();  // more than one argument, which no call takes
      break;
    case CondOp::Call: result = call(v[0], v[1]); break;
  }
  values_.resize(values_.size() - length + 1);
  values_.back() = result;
}

// `text` viewed further when the field follows the path in the condition text, as in
// "a.b"; joined into a string of its own otherwise ("a .b").
std::string_view ConditionMachine::joinPath(std::string_view path, std::string_view field) {
  if (path.data() + path.size() == field.data())
    return std::string_view(path.data(), path.size() + field.size());
  cooked_.push_back(std::string(path) + std::string(field));
  return cooked_.back();
}

CondValue ConditionMachine::fail(EvalErrorKind kind, std::string first, std::string second) {
  errors_.push_back(EvalError{kind, std::move(first), std::move(second)});
  return CondValue::ofError(static_cast<uint32_t>(errors_.size() - 1));
}

namespace {

// A string or version value read as a number or a version, as stringToNumber and
// parseVersion read its text; a define's value was read once, when its table was built.
bool numberOf(const CondValue& v, double& out) {
  if (v.define == nullptr) return stringToNumber(v.text, out);
  out = v.define->number;
  return v.define->isNumber;
}

bool versionOf(const CondValue& v, SemVersion& out) {
  if (v.define == nullptr) return parseVersion(v.text, out);
  if (v.define->version == nullptr) return false;
  out = *v.define->version;
  return true;
}

}  // namespace

// Only version() on one string literal evaluates; haxe looks at no other call, nor at the
// arguments of one.
CondValue ConditionMachine::call(const CondValue& callee, const CondValue& argument) {
  if (callee.text != "version" || argument.kind != CondValue::Kind::String || !argument.literal) {
    return fail(EvalErrorKind::InvalidCondition);
  }
  SemVersion version;
  if (!versionOf(argument, version)) {
    return fail(EvalErrorKind::InvalidVersion, std::string(argument.text));
  }
  CondValue result = CondValue::ofVersion(argument.text);
  result.define = argument.define;
  return result;
}

std::string ConditionMachine::describe(const CondValue& v) const {
  switch (v.kind) {
    case CondValue::Kind::Null: return "null";
    case CondValue::Kind::Bool: return v.boolean ? "boolean true" : "boolean false";
    case CondValue::Kind::Number: return "float " + numberText(v.number);
    case CondValue::Kind::String: return "string \"" + zorvik::escapeControls(v.text) + "\"";
    case CondValue::Kind::Version: {
      SemVersion version;
      parseVersion(v.text, version);
      return "version " + versionText(version);
    }
    case CondValue::Kind::Path:
    case CondValue::Kind::Error: break;
  }
  return "error";
}

// haxe's comparison: a null operand makes every comparison false; numbers, strings (byte
// by byte) and booleans compare among themselves; a string meets a number as a number and
// a version as a version, and fails when it reads as neither; a version meets nothing else;
// any other pair is false.
CondValue ConditionMachine::compare(CondOp op, const CondValue& a, const CondValue& b) {
  using Kind = CondValue::Kind;
  if (a.kind == Kind::Error) return a;
  if (b.kind == Kind::Error) return b;
  if (a.kind == Kind::Null || b.kind == Kind::Null) return CondValue::ofBool(false);
  int order = 0;
  if (a.kind == b.kind && a.kind != Kind::Version) {
    switch (a.kind) {
      case Kind::Number: order = compareNumbers(a.number, b.number); break;
      case Kind::String: {
        int c = a.text.compare(b.text);
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
        break;
      }
      default:  // Bool
        order = int(a.boolean) - int(b.boolean);
        break;
    }
  } else if ((a.kind == Kind::String && b.kind == Kind::Number) ||
             (a.kind == Kind::Number && b.kind == Kind::String)) {
    double x = a.number, y = b.number;
    bool read = a.kind == Kind::String ? numberOf(a, x) : numberOf(b, y);
    if (!read) return fail(EvalErrorKind::CannotCompare, describe(a), describe(b));
    order = compareNumbers(x, y);
  } else if (a.kind == Kind::Version || b.kind == Kind::Version) {
    const CondValue& other = a.kind == Kind::Version ? b : a;
    if (other.kind != Kind::Version && other.kind != Kind::String) {
      return fail(EvalErrorKind::CannotCompare, describe(a), describe(b));
    }
    SemVersion x, y;
    if (!versionOf(a, x)) return fail(EvalErrorKind::InvalidVersion, std::string(a.text));
    if (!versionOf(b, y)) return fail(EvalErrorKind::InvalidVersion, std::string(b.text));
    order = compareVersions(x, y);
  } else {
    return CondValue::ofBool(false);  // a boolean against a number or a string
  }
  switch (op) {
    case CondOp::Equal: return CondValue::ofBool(order == 0);
    case CondOp::NotEqual: return CondValue::ofBool(order != 0);
    case CondOp::Less: return CondValue::ofBool(order < 0);
    case CondOp::LessEqual: return CondValue::ofBool(order <= 0);
    case CondOp::Greater: return CondValue::ofBool(order > 0);
    default: return CondValue::ofBool(order >= 0);
  }
}

std::string ConditionMachine::evaluationError() const {
  if (values_.size() != 1 || values_[0].kind != CondValue::Kind::Error) {
    return "Internal Error: the condition left no value";
  }
  return evalErrorMessage(errors_[values_[0].error]);
}

}  // namespace ondrel
