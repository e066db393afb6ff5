#include "zorvik/outtree.h"

#include <algorithm>

#include "zorvik/error.h"
#include "zorvik/format.h"

namespace zorvik {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isPrintableAscii(unsigned char c) { return c >= 32 && c < 127; }

bool isKeyStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool isKeyChar(char c) { return isKeyStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// "name" is refused because toXml writes the node's own name under it, and an XML element cannot
// hold the same attribute twice.
bool isWritableKey(std::string_view key) {
  if (key.empty() || !isKeyStart(key[0]) || key == "name") return false;
  for (char c : key) {
    if (!isKeyChar(c)) return false;
  }
  return true;
}

// The first attribute whose key is not below `key`.
template <class Attributes>
auto lowerBound(Attributes& attributes, std::string_view key) {
  return std::lower_bound(attributes.begin(), attributes.end(), key,
                          [](const auto& entry, std::string_view k) { return entry.first < k; });
}

void appendXmlText(std::string& out, std::string_view bytes) {
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (isPrintableAscii(c)) {
          out += ch;
        } else {
          // Works byte by byte with two hex digits: a line feed gives &#x0A;, and the two bytes of
          // a two-byte UTF-8 character give two references.
          out += "&#x";
          out += kHexDigits[c >> 4];
          out += kHexDigits[c & 15];
          out += ';';
        }
    }
  }
}

void appendXmlStartTag(std::string& out, const OutTreeNode& node) {
  out += "<node name=\"";
  appendXmlText(out, node.name());
  out += '"';
  for (const auto& [key, value] : node.attributes()) {
    out += ' ';
    out += key;
    out += "=\"";
    appendXmlText(out, value);
    out += '"';
  }
}

void appendIndent(std::string& out, size_t level) {
  // Without the cap, the indentation of a chain of nodes would grow with the square of its depth.
  out.append(2 * std::min(level, kXmlMaxIndentLevel), ' ');
}

// One frame of a printing walk: a node and the index of its next child to print.
struct PrintFrame {
  const OutTreeNode* node;
  size_t nextChild;
};

}  // namespace

// Children are taken out of their parents into one explicit stack before the parents go, so
// no destructor ever runs inside another one.
void OutTreeNode::destroyChildren(std::vector<std::unique_ptr<OutTreeNode>>& children) {
  std::vector<std::unique_ptr<OutTreeNode>> pending = std::move(children);
  children.clear();
  while (!pending.empty()) {
    std::unique_ptr<OutTreeNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    // The moved-out entries are null, and node's destructor, which runs at the end of this turn,
    // would follow them if they stayed.
    node->children_.clear();
  }
}

OutTreeNode::~OutTreeNode() { destroyChildren(children_); }

OutTreeNode& OutTreeNode::operator=(OutTreeNode&& other) noexcept {
  if (this != &other) {
    // The old children go first, so other must not be one of this node's own descendants: it would
    // be gone before its parts are moved.
    destroyChildren(children_);
    name_ = std::move(other.name_);
    attributes_ = std::move(other.attributes_);
    children_ = std::move(other.children_);
  }
  return *this;
}

void OutTreeNode::setAttribute(const std::string& key, std::string value) {
  if (!isWritableKey(key)) {
    throw Error(
        format("Internal Error: \"{}\" cannot be the key of an output tree attribute", key));
  }
  auto place = lowerBound(attributes_, key);
  if (place != attributes_.end() && place->first == key) {
    place->second = std::move(value);
  } else {
    attributes_.emplace(place, key, std::move(value));
  }
}

const std::string* OutTreeNode::attribute(std::string_view key) const {
  auto place = lowerBound(attributes_, key);
  return place != attributes_.end() && place->first == key ? &place->second : nullptr;
}

// Children are held by pointer, so the returned reference stays valid when more are added.
OutTreeNode& OutTreeNode::addChild(std::string name) {
  children_.push_back(std::make_unique<OutTreeNode>(std::move(name)));
  return *children_.back();
}

OutTreeNode& OutTreeNode::addChild(OutTreeNode&& child) {
  children_.push_back(std::make_unique<OutTreeNode>(std::move(child)));
  return *children_.back();
}

std::string toXml(const OutTreeNode& root) {
  std::string out;
  std::vector<PrintFrame> stack{{&root, 0}};
  while (!stack.empty()) {
    PrintFrame& frame = stack.back();
    const OutTreeNode& node = *frame.node;
    size_t level = stack.size() - 1;
    // A node comes back to the top of the stack once after each child. nextChild is 0 only on the
    // first visit, because it is raised before a child is pushed, so the start tag is written
    // once.
    if (frame.nextChild == 0) {
      appendIndent(out, level);
      appendXmlStartTag(out, node);
      out += node.childCount() == 0 ? "/>\n" : ">\n";
    }
    if (frame.nextChild < node.childCount()) {
      const OutTreeNode* child = &node.child(frame.nextChild++);
      stack.push_back({child, 0});  // invalidates `frame`
      continue;
    }
    if (node.childCount() != 0) {
      appendIndent(out, level);
      out += "</node>\n";
    }
    stack.pop_back();
  }
  return out;
}

// Walks like toXml but adds no white space: a leaf named a gives
// {"name":"a","attributes":{},"children":[]}.
std::string toJson(const OutTreeNode& root) {
  std::string out;
  std::vector<PrintFrame> stack{{&root, 0}};
  while (!stack.empty()) {
    PrintFrame& frame = stack.back();
    const OutTreeNode& node = *frame.node;
    if (frame.nextChild == 0) {
      out += "{\"name\":";
      appendJsonString(out, node.name());
      out += ",\"attributes\":{";
      bool first = true;
      for (const auto& [key, value] : node.attributes()) {
        if (!first) out += ',';
        first = false;
        appendJsonString(out, key);
        out += ':';
        appendJsonString(out, value);
      }
      out += "},\"children\":[";
    }
    if (frame.nextChild < node.childCount()) {
      if (frame.nextChild != 0) out += ',';
      const OutTreeNode* child = &node.child(frame.nextChild++);
      stack.push_back({child, 0});  // invalidates `frame`
      continue;
    }
    out += "]}";
    stack.pop_back();
  }
  return out;
}

namespace {

// One code unit of a JSON string: quotes and backslashes escaped, printable ASCII as it is,
// every other unit as \uXXXX.
void appendJsonUnit(std::string& out, uint32_t unit) {
  if (unit == '"' || unit == '\\') {
    out += '\\';
    out += static_cast<char>(unit);
  } else if (unit >= 32 && unit < 127) {
    out += static_cast<char>(unit);
  } else {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit >> shift) & 15];
  }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  for (char ch : bytes) appendJsonUnit(out, static_cast<unsigned char>(ch));
  out += '"';
}

void appendJsonString(std::string& out, std::u16string_view units) {
  out += '"';
  // A character beyond 16 bits is two units here and becomes two escapes, the form JSON uses for
  // it.
  for (char16_t unit : units) appendJsonUnit(out, unit);
  out += '"';
}

}  // namespace zorvik
