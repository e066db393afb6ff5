/*
 * Builds small trees and million-level ones through the public interface and compares the printed
 * XML and JSON with exact strings. One helper supplies the same three-level tree to the XML test,
 * the JSON test and the move assignment test, so changing its shape changes their expected values
 * too. The deep trees prove the absence of recursion simply by finishing, since one stack frame
 * per level would exhaust the stack.
 */
#include "zorvik/outtree.h"

#include <gtest/gtest.h>

#include "zorvik/error.h"

namespace zorvik {
namespace {

// root(kind=sum) with children "a" (leaf) and "b" (which holds "c").
OutTreeNode smallTree() {
  OutTreeNode root("root");
  root.setAttribute("kind", "sum");
  root.addChild("a").setAttribute("value", "1");
  OutTreeNode& b = root.addChild("b");
  b.addChild("c");
  // Copying is deleted, so the tree leaves by move or is built in place.
  return root;
}

TEST(OutTreeNode, AttributesAreLookedUpByNameAndReplaced) {
  OutTreeNode node("n");
  node.setAttribute("zeta", "1");
  node.setAttribute("alpha", "2");
  // Setting "zeta" again must overwrite its entry, and "alpha", though added later, must come
  // first because attributes are kept in key order.
  node.setAttribute("zeta", "3");
  ASSERT_NE(node.attribute("zeta"), nullptr);
  EXPECT_EQ(*node.attribute("zeta"), "3");
  EXPECT_EQ(*node.attribute("alpha"), "2");
  EXPECT_EQ(node.attribute("beta"), nullptr);
  EXPECT_EQ(node.attributes().begin()->first, "alpha");
}

TEST(OutTreeNode, RefusesKeysThatCannotBeWritten) {
  OutTreeNode node("n");
  for (const char* key : {"", "name", "1st", "has blank", "a\"b", "-x"}) {
    EXPECT_THROW(node.setAttribute(key, "v"), Error) << key;
  }
  node.setAttribute("src_index-2.x", "ok");
  // A count of one shows that none of the refused keys left an entry behind before throwing.
  EXPECT_EQ(node.attributes().size(), 1u);
}

TEST(OutTreeNode, ChildrenKeepTheirOrderAndPlace) {
  OutTreeNode root("root");
  OutTreeNode& first = root.addChild("first");
  // A hundred additions force the child list to reallocate; `first` survives because the list
  // holds pointers to nodes, not the nodes themselves.
  for (int i = 0; i < 100; ++i) root.addChild("more");
  first.setAttribute("still", "here");  // the reference survived the growth
  EXPECT_EQ(root.childCount(), 101u);
  EXPECT_EQ(*root.child(0).attribute("still"), "here");
  EXPECT_THROW(root.child(101), std::out_of_range);
  OutTreeNode moved("moved");
  moved.addChild("inner");
  root.addChild(std::move(moved));
  // The 101 earlier children have indexes 0 to 100, so the moved node lands at 101, the index that
  // threw just before.
  EXPECT_EQ(root.child(101).child(0).name(), "inner");
}

TEST(OutTreeNode, XmlOfASmallTree) {
  EXPECT_EQ(toXml(smallTree()),
            "<node name=\"root\" kind=\"sum\">\n"
            "  <node name=\"a\" value=\"1\"/>\n"
            "  <node name=\"b\">\n"
            "    <node name=\"c\"/>\n"
            "  </node>\n"
            "</node>\n");
}

TEST(OutTreeNode, XmlEscapesMarkupAndWritesOtherBytesAsReferences) {
  // The length 12 is given because the text contains a NUL, at which a plain literal would be cut.
  OutTreeNode node(std::string("<a&b>\"'\t\n\0\x7f\xe9", 12));
  node.setAttribute("raw", "x\xff");
  EXPECT_EQ(toXml(node),
            "<node name=\"&lt;a&amp;b&gt;&quot;&apos;&#x09;&#x0A;&#x00;&#x7F;&#xE9;\""
            " raw=\"x&#xFF;\"/>\n");
}

TEST(OutTreeNode, JsonOfASmallTree) {
  EXPECT_EQ(toJson(smallTree()),
            "{\"name\":\"root\",\"attributes\":{\"kind\":\"sum\"},\"children\":["
            "{\"name\":\"a\",\"attributes\":{\"value\":\"1\"},\"children\":[]},"
            "{\"name\":\"b\",\"attributes\":{},\"children\":["
            "{\"name\":\"c\",\"attributes\":{},\"children\":[]}]}]}");
}

TEST(OutTreeNode, JsonEscapesEveryByteThatIsNotPrintableAscii) {
  std::string out;
  appendJsonString(out, std::string("a\"b\\c/\0\x1f \x7f\x80\xe9\xff", 13));
  EXPECT_EQ(out, "\"a\\\"b\\\\c/\\u0000\\u001F \\u007F\\u0080\\u00E9\\u00FF\"");
  out.clear();
  // Eight units: five single ones, the surrogate pair for U+1F600 and the final NUL.
  appendJsonString(out, std::u16string(u"a\"\\\u00e9\u20ac\U0001F600\0", 8));
  EXPECT_EQ(out, "\"a\\\"\\\\\\u00E9\\u20AC\\uD83D\\uDE00\\u0000\"");
}

TEST(OutTreeNode, DeepTreeIsBuiltPrintedAndDestroyedWithoutRecursion) {
  constexpr size_t kDepth = 1000000;
  std::string xml, json;
  {
    OutTreeNode root("0");
    OutTreeNode* node = &root;
    // Each step descends into the new child, giving a chain of kDepth nodes counting the root.
    for (size_t i = 1; i < kDepth; ++i) node = &node->addChild("n");
    node->setAttribute("leaf", "yes");
    xml = toXml(root);
    json = toJson(root);
  }  // destruction of the million levels happens here
  // Indentation stops growing at the cap, so every line is short.
  std::string deepest(2 * kXmlMaxIndentLevel, ' ');
  EXPECT_NE(xml.find(deepest + "<node name=\"n\" leaf=\"yes\"/>\n"), std::string::npos);
  // The cap allows 2 * 16 = 32 blanks, so a run of 33 must not occur anywhere.
  EXPECT_EQ(xml.find(deepest + ' '), std::string::npos);
  const std::string oneNode = "{\"name\":\"n\",\"attributes\":{},\"children\":[]}";
  // No node has a sibling, hence no commas between children, and the root's name is one character
  // like the others. The size is therefore kDepth equal pieces plus the leaf's single attribute.
  EXPECT_EQ(json.size(), kDepth * oneNode.size() + std::string("\"leaf\":\"yes\"").size());
  EXPECT_EQ(json.substr(json.size() - 6), "]}]}]}");
}

TEST(OutTreeNode, MoveAssignmentReleasesTheOldDeepSubtree) {
  OutTreeNode target("old");
  OutTreeNode* node = &target;
  for (int i = 0; i < 1000000; ++i) node = &node->addChild("n");
  target = smallTree();
  EXPECT_EQ(target.name(), "root");
  EXPECT_EQ(target.childCount(), 2u);
}

}  // namespace
}  // namespace zorvik
