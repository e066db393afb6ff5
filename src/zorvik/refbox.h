#pragma once
// Value boxes: the typed link between a command-line switch and the caller's variable.
//
// A box either refers to a variable of the caller (which must outlive the box) or owns a
// value of its own. Exactly six value types are boxed; `RefBox<T>` for any other T does not
// compile, so the parser never meets a box it cannot fill.
//
//   bool verbose = false;
//   auto box = std::make_unique<RefBox<bool>>(verbose);  // reads and writes `verbose`
//   auto fast = makeOwnedBox<std::string>("fast");        // holds "fast" itself

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zorvik {

/// The six value kinds a switch can hold.
enum class BoxKind : uint8_t {
  Number,      // int32_t
  NumberList,  // std::vector<int32_t>
  Flag,        // bool
  FlagList,    // std::vector<bool>
  Text,        // std::string
  TextList,    // std::vector<std::string>
};

/// The label the help texts show for a kind: "num", "num[]", "flag", "flag[]", "text", "text[]".
const char* boxKindLabel(BoxKind kind);

/// True for the three list kinds.
constexpr bool isListKind(BoxKind kind) {
  return kind == BoxKind::NumberList || kind == BoxKind::FlagList || kind == BoxKind::TextList;
}

template <class T>
struct BoxKindOf;  // defined for the six boxed types only
template <BoxKind K>
struct BoxKindTag {
  static constexpr BoxKind value = K;
};
template <>
struct BoxKindOf<int32_t> : BoxKindTag<BoxKind::Number> {};
template <>
struct BoxKindOf<std::vector<int32_t>> : BoxKindTag<BoxKind::NumberList> {};
template <>
struct BoxKindOf<bool> : BoxKindTag<BoxKind::Flag> {};
template <>
struct BoxKindOf<std::vector<bool>> : BoxKindTag<BoxKind::FlagList> {};
template <>
struct BoxKindOf<std::string> : BoxKindTag<BoxKind::Text> {};
template <>
struct BoxKindOf<std::vector<std::string>> : BoxKindTag<BoxKind::TextList> {};

template <class T>
class RefBox;

/// The untyped core every box shares. Only `RefBox<T>` can derive from it, so `kind()`
/// always names the box's real type and `boxCast` can trust it.
class RefBoxBase {
 public:
  virtual ~RefBoxBase() = default;
  RefBoxBase(const RefBoxBase&) = delete;
  RefBoxBase& operator=(const RefBoxBase&) = delete;

  /// Which of the six value types this box holds.
  BoxKind kind() const { return kind_; }
  /// True when `other` is a box of the same kind whose current value equals this one's.
  virtual bool equals(const RefBoxBase& other) const = 0;
  /// A new box owning a copy of the current value; later changes here do not show in it.
  virtual std::unique_ptr<RefBoxBase> clone() const = 0;

 private:
  template <class T>
  friend class RefBox;
  explicit RefBoxBase(BoxKind kind) : kind_(kind) {}

  BoxKind kind_;
};

/// `box` as a `RefBox<T>`, or null when it holds another kind.
template <class T>
const RefBox<T>* boxCast(const RefBoxBase& box) {
  return box.kind() == BoxKindOf<T>::value ? static_cast<const RefBox<T>*>(&box) : nullptr;
}
template <class T>
RefBox<T>* boxCast(RefBoxBase& box) {
  return box.kind() == BoxKindOf<T>::value ? static_cast<RefBox<T>*>(&box) : nullptr;
}

template <class T>
class RefBox : public RefBoxBase {
 public:
  static constexpr BoxKind kKind = BoxKindOf<T>::value;

  /// A box owning its own value, starting at T's zero value (0, false, empty).
  RefBox() : RefBoxBase(kKind), target_(&ownValue_) {}
  /// A box reading and writing `target`; it does not own it.
  explicit RefBox(T& target) : RefBoxBase(kKind), target_(&target) {}

  /// The current value.
  virtual const T& get() const { return *target_; }
  /// Stores `value` in the variable the box refers to.
  virtual void set(T value) { *target_ = std::move(value); }
  bool equals(const RefBoxBase& other) const override {
    const RefBox<T>* same = boxCast<T>(other);
    return same != nullptr && same->get() == get();
  }
  /// Appends `element` to the list (list kinds only), without copying the list.
  template <class U = T, std::enable_if_t<isListKind(BoxKindOf<U>::value), int> = 0>
  void append(typename U::value_type element) {
    target_->push_back(std::move(element));
  }
  /// True when the current value equals `value` (texts byte for byte).
  virtual bool equals(const T& value) const { return get() == value; }
  std::unique_ptr<RefBoxBase> clone() const override {
    auto copy = std::make_unique<RefBox<T>>();
    copy->ownValue_ = get();
    return copy;
  }

 private:
  T ownValue_{};
  T* target_;  // &ownValue_ or the caller's variable
};

/// A box owning `value`, for accepted values and defaults that no variable backs.
template <class T>
std::unique_ptr<RefBox<T>> makeOwnedBox(T value) {
  auto box = std::make_unique<RefBox<T>>();
  box->set(std::move(value));
  return box;
}

}  // namespace zorvik
