// Output replacement (`/o:FILE`) over whatever stands at FILE: nothing, a file, a hard link
// to the input or to another file, a symbolic link to the input, to another file, to a
// folder, to itself, along a chain or to nothing, a folder, a path under a missing folder.
// Whatever stands there, a run
//   - never changes the input, and never changes anything when it fails;
//   - on success makes the path read exactly what preprocessing the input gives, with every
//     link left a link and every other entry as it was; only the file at the end of the
//     path's links is replaced, and an existing file keeps its permission bits;
//   - leaves no temporary file, and throws a preprocessing error exactly when the input has
//     one, or else a file error.
//
// Input layout: a byte choosing what stands at the output path, a byte choosing its mode,
// a length byte and the existing output's bytes, a define section (a length byte, then
// lines), then the input text.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ondrel/exceptions.h"
#include "ondrel/lib.h"
#include "ondrel/preprocess.h"
#include "scratch_tree.h"
#include "zorvik/error.h"

using fuzztree::Bytes;
using fuzztree::Node;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::loadConditionGrammar();
  const std::string& root = fuzztree::scratchRoot();
  fuzztree::removeBelow(root);
  Bytes bytes(data, size);
  uint8_t shape = bytes.next();
  mode_t mode = (bytes.next() & 1) ? 0600 : 0644;
  std::string existing = bytes.take(bytes.next() % 32);
  std::vector<std::string> defines = fuzzsupport::splitLines(bytes.take(bytes.next() % 32));
  std::string source = bytes.take(4096);

  const std::string in = root + "/in.hx", other = root + "/other.txt", folder = root + "/dir";
  fuzztree::writeFile(in, source);
  fuzztree::writeFile(other, "other\n");
  ::mkdir(folder.c_str(), 0755);
  fuzztree::writeFile(folder + "/inside.hx", "inside\n");
  std::string out = root + "/out.hx";
  std::string replaced = out;  // the file a successful run must leave holding the output
  switch (shape % 14) {
    case 0: break;  // missing
    case 1: fuzztree::writeFile(out, existing, mode); break;
    case 2:
      ::link(in.c_str(), out.c_str());
      replaced = "";
      break;                                            // the same file: refused
    case 3: ::link(other.c_str(), out.c_str()); break;  // the name is replaced, not the other file
    case 4:
      ::symlink("in.hx", out.c_str());
      replaced = "";
      break;
    case 5:
      ::symlink("other.txt", out.c_str());
      replaced = other;
      break;
    case 6:
      ::symlink("dir", out.c_str());
      replaced = "";
      break;
    case 7:
      ::symlink("out.hx", out.c_str());
      replaced = "";
      break;  // a loop
    case 8:
      ::symlink("missing.hx", out.c_str());
      replaced = root + "/missing.hx";
      break;
    case 9:
      ::symlink("nowhere/x.hx", out.c_str());
      replaced = "";
      break;
    case 10:
      ::symlink("other.txt", (root + "/hop").c_str());
      ::symlink("hop", out.c_str());
      replaced = other;
      break;
    case 11:
      out = folder;
      replaced = "";
      break;
    case 12:
      out = root + "/nowhere/out.hx";
      replaced = "";
      break;
    default:
      out = folder + "/inside.hx";
      replaced = out;
      break;
  }
  const std::map<std::string, Node> before = fuzztree::snapshot(root);

  std::string expected;
  bool valid = true;
  try {
    expected = ondrel::Ondrel::preprocessString(source, defines);
  } catch (const ondrel::PreprocessException&) {
    valid = false;
  }
  enum { Succeeded, InputError, FileError } outcome = Succeeded;
  try {
    ondrel::SharedDefines shared(defines);
    ondrel::preprocessFile(in, out, shared);
  } catch (const ondrel::PreprocessException&) {
    outcome = InputError;
  } catch (const zorvik::IoError&) {
    outcome = FileError;
  }
  const std::map<std::string, Node> after = fuzztree::snapshot(root);

  check(outcome != InputError || !valid, "(an error in a valid input)");
  check(outcome != Succeeded || valid, "(success with an error in the input)");
  check(outcome != Succeeded || !replaced.empty(), "(success where the run must refuse)");
  const std::string target = outcome == Succeeded ? replaced.substr(root.size() + 1) : "";
  for (const auto& [path, node] : before) {
    auto found = after.find(path);
    check(found != after.end(), "(an entry was removed)", path);
    if (path != target) check(found->second == node, "(an entry changed)", path);
  }
  for (const auto& [path, node] : after) {
    auto old = before.find(path);
    if (old != before.end() && (path != target || old->second == node)) continue;
    check(path == target, "(an entry was written that is not the output)", path);
    check(node.type == 'f', "(the output is no file)", path);
    check(node.data == expected, "(wrong output)", path);
    if (old != before.end()) check(node.mode == old->second.mode, "(the mode changed)", path);
  }
  if (outcome == Succeeded) check(after.count(target) == 1, "(no output)", target);
  return 0;
}
