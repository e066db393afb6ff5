#pragma once
// A tree for diagnostic output: each node has a name, text attributes looked up by name and
// ordered children, and prints as XML or JSON. Trees may be as deep as the data they show
// (a parse tree of a million nested parentheses), so building, printing and destroying a
// tree never recurse.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvik {

class OutTreeNode {
 public:
  explicit OutTreeNode(std::string name) : name_(std::move(name)) {}
  /// Destroys the subtree with an explicit stack, whatever its depth.
  ~OutTreeNode();
  OutTreeNode(OutTreeNode&&) noexcept = default;
  OutTreeNode& operator=(OutTreeNode&& other) noexcept;
  OutTreeNode(const OutTreeNode&) = delete;  // a deep copy would have to walk the tree
  OutTreeNode& operator=(const OutTreeNode&) = delete;

  /// The node's name.
  const std::string& name() const { return name_; }

  /// Sets attribute `key` to `value`, replacing an earlier value. Keys are chosen by code,
  /// not by data: one that is empty, is not made of ASCII letters, digits, '_', '-' and '.'
  /// (starting with a letter or '_'), or is "name" throws zorvik::Error ("Internal Error: ").
  void setAttribute(const std::string& key, std::string value);
  /// Makes room for `count` attributes in all, so that setting them allocates once.
  void reserveAttributes(size_t count) { attributes_.reserve(count); }
  /// The value of attribute `key`, or null when the node has none.
  const std::string* attribute(std::string_view key) const;
  /// All attributes as (key, value), ordered by key.
  const std::vector<std::pair<std::string, std::string>>& attributes() const { return attributes_; }

  /// Appends a new child named `name` and returns it; the reference stays valid while the
  /// node lives, also when more children are added.
  OutTreeNode& addChild(std::string name);
  /// Appends `child` (moved in) and returns it as placed in the tree.
  OutTreeNode& addChild(OutTreeNode&& child);
  /// Number of children.
  size_t childCount() const { return children_.size(); }
  /// Child `index`; throws std::out_of_range past the last one.
  const OutTreeNode& child(size_t index) const { return *children_.at(index); }

 private:
  // Takes the subtrees apart with an explicit stack, leaves `children` empty.
  static void destroyChildren(std::vector<std::unique_ptr<OutTreeNode>>& children);

  std::string name_;                                             // what the node stands for
  std::vector<std::pair<std::string, std::string>> attributes_;  // sorted by key; few per node
  std::vector<std::unique_ptr<OutTreeNode>> children_;           // in order
};

/// The tree as XML, one element per line:
///   <node name="NAME" key="value" ...>  children  </node>, or <node .../> without children.
/// Attributes follow the name in key order. Children are indented by two blanks per level,
/// up to kXmlMaxIndentLevel levels, so that the output of a very deep tree stays linear in
/// its size. Text is escaped (&amp; &lt; &gt; &quot; &apos;) and every byte that is not
/// printable ASCII is written as a character reference &#xXX; of the Latin-1 character of
/// that number (so the output is ASCII; NUL and the C0 controls other than tab, line feed
/// and carriage return give references that only XML 1.1 readers accept). Ends with a
/// line feed.
std::string toXml(const OutTreeNode& root);
inline constexpr size_t kXmlMaxIndentLevel = 16;

/// The tree as one line of JSON without blanks:
///   {"name":NAME,"attributes":{"key":"value",...},"children":[...]}
/// with attributes in key order and strings escaped as appendJsonString does.
std::string toJson(const OutTreeNode& root);

/// Appends `bytes` to `out` as a JSON string literal: quotes, \" and \\, and every byte
/// that is not printable ASCII (below 32, 127 and above) as \u00XX, reading each byte as
/// the Latin-1 character of its number. Any byte sequence gives valid JSON.
void appendJsonString(std::string& out, std::string_view bytes);

/// Appends UTF-16 `units` to `out` as a JSON string literal: as above, with every unit that
/// is not printable ASCII as \uXXXX (surrogate pairs stay pairs, as JSON spells them). The
/// one JSON string escaper of the project, with the byte form above.
void appendJsonString(std::string& out, std::u16string_view units);

}  // namespace zorvik
