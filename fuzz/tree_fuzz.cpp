// Tree runs over a generated tree: folders, Haxe files, symbolic links (to folders and
// files, inside and outside the tree, up, to themselves, to nothing), hard links and FIFOs,
// in the input and already in the output, with an output that may be missing, nested or
// inside the input. Whatever the tree, a run
//   - changes nothing outside its output folder: the inputs and a victim folder beside them
//     keep every byte, link and inode;
//   - inside the output, leaves every link, folder and FIFO as it was, removes nothing, and
//     only writes its manifest and regular files that hold exactly what preprocessing the
//     input at the same relative path gives (no temporary file is left);
//   - writes the output of every plain input file when it reports success, and fails when
//     one of them has an error (a file stopped by its own #error fails nothing);
//   - writes each message as one line, and throws nothing but a file error.
//
// Input layout: a byte choosing the output folder, a byte choosing the worker count, then
// operations, each a kind byte and its arguments (see build()).

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ondrel/exceptions.h"
#include "ondrel/lib.h"
#include "ondrel/tree/tree.h"
#include "scratch_tree.h"
#include "zorvik/error.h"

namespace {

using fuzztree::Bytes;
using fuzztree::Node;

const char* const kNames[] = {"A.hx", "B.hx", "a", "b", "sub", ".A.hx", "C.HX", "d.hx", "x.txt"};

struct Tree {
  std::string root;                  // the scratch folder: in/, out/ (maybe), victim/
  std::string output;                // the output folder handed to the run
  std::vector<std::string> folders;  // where operations may put things
  std::vector<std::string> files;    // regular files made so far
  std::vector<std::string> defines;
  unsigned threads = 1;  // workers of the run
};

std::string pickName(Bytes& bytes) {
  uint8_t choice = bytes.next();
  if (choice < 240) return kNames[choice % (sizeof kNames / sizeof *kNames)];
  // A hostile name: any bytes but '/' and NUL, with ".hx" after them.
  std::string name;
  for (char c : bytes.take(bytes.next() % 8)) {
    if (c != '/' && c != '\0') name += c;
  }
  return name + ".hx";
}

void build(Bytes& bytes, Tree& tree) {
  const std::string& root = tree.root;
  ::mkdir((root + "/in").c_str(), 0755);
  ::mkdir((root + "/victim").c_str(), 0755);
  fuzztree::writeFile(root + "/victim/V.hx", "victim\n");
  tree.files = {root + "/victim/V.hx"};
  tree.folders = {root + "/in", root + "/victim"};
  switch (bytes.next() % 6) {
    case 0: tree.output = root + "/out"; break;  // missing
    case 1: tree.output = root + "/out/deep/er"; break;
    case 2: tree.output = root + "/in/sub"; break;  // inside the input: refused
    case 3: tree.output = root + "/in"; break;
    default:
      tree.output = root + "/out";
      ::mkdir(tree.output.c_str(), 0755);
      tree.folders.push_back(tree.output);
      break;
  }
  tree.threads = 1 + bytes.next() % 3;
  for (int op = 0; op < 48 && !bytes.done(); ++op) {
    uint8_t kind = bytes.next() % 7;
    const std::string& parent = tree.folders[bytes.next() % tree.folders.size()];
    std::string path = parent + "/" + pickName(bytes);
    switch (kind) {
      case 0:
        if (::mkdir(path.c_str(), 0755) == 0) tree.folders.push_back(path);
        break;
      case 1:
      case 2:
        fuzztree::writeFile(path, bytes.take(bytes.next() % 64));
        tree.files.push_back(path);
        break;
      case 3: {
        std::string target;
        uint8_t t = bytes.next();
        switch (t % 8) {
          case 0: target = tree.folders[(t / 8) % tree.folders.size()]; break;
          case 1: target = tree.files[(t / 8) % tree.files.size()]; break;
          case 2: target = ".."; break;
          case 3: target = "."; break;
          case 4: target = "../" + pickName(bytes); break;
          case 5: target = path.substr(path.rfind('/') + 1); break;  // itself
          case 6: target = "/nonexistent/x.hx"; break;
          default: target = root + "/victim"; break;
        }
        ::symlink(target.c_str(), path.c_str());
        break;
      }
      case 4: ::link(tree.files[bytes.next() % tree.files.size()].c_str(), path.c_str()); break;
      case 5: ::mkfifo(path.c_str(), 0644); break;
      default: tree.defines.push_back(bytes.take(bytes.next() % 12)); break;
    }
  }
}

bool isBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

bool endsWithHx(const std::string& name) {
  return name.size() >= 3 && name.compare(name.size() - 3, 3, ".hx") == 0;
}

// The output folder as the run reaches it, relative to the scratch root. The folder named
// on the command line is the user's own choice and is followed when it is a link (an
// operation may have put one at that name, even one pointing into the victim folder);
// links found below it are never followed.
std::string outputBelowRoot(const Tree& tree) {
  std::string named = tree.output.substr(tree.root.size() + 1);
  char* resolvedRoot = ::realpath(tree.root.c_str(), nullptr);
  char* resolved = ::realpath(tree.output.c_str(), nullptr);
  std::string result = named;
  if (resolvedRoot && resolved) {
    std::string base(resolvedRoot), full(resolved);
    result = isBelow(full, base) ? full.substr(base.size() + 1) : full;
  }
  std::free(resolvedRoot);
  std::free(resolved);
  return result;
}

enum class Verdict { Output, Stopped, Error };  // Stopped: by its own selected #error

// What preprocessing `source` gives.
Verdict expectedOutput(const std::string& source, const std::vector<std::string>& defines,
                       std::string& out) {
  try {
    out = ondrel::Ondrel::preprocessString(source, defines);
    return Verdict::Output;
  } catch (const ondrel::ErrorDirectiveException&) {
    return Verdict::Stopped;
  } catch (const ondrel::PreprocessException&) {
    return Verdict::Error;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::loadConditionGrammar();
  Tree tree;
  tree.root = fuzztree::scratchRoot();
  fuzztree::removeBelow(tree.root);
  Bytes bytes(data, size);
  build(bytes, tree);
  const std::map<std::string, Node> before = fuzztree::snapshot(tree.root);

  char* text = nullptr;
  size_t length = 0;
  std::FILE* messages = ::open_memstream(&text, &length);
  int code = -1;
  try {
    ondrel::SharedDefines defines(tree.defines);
    code = ondrel::preprocessTree(tree.root + "/in", tree.output, defines, messages, tree.threads);
  } catch (const zorvik::IoError&) {
    code = -1;  // refused, or the input could not be read
  }
  std::fclose(messages);
  std::string report(text, length);
  std::free(text);
  const std::map<std::string, Node> after = fuzztree::snapshot(tree.root);

  // Each message one line of text.
  for (char c : report)
    check(c == '\n' || static_cast<unsigned char>(c) >= 0x20, "(a message)", report);
  check(report.empty() || report.back() == '\n', "(a message)", report);
  if (code == 1) check(!report.empty(), "(a failure without a message)");

  const std::string outRelative = outputBelowRoot(tree);
  for (const auto& [path, node] : before) {
    auto found = after.find(path);
    check(found != after.end(), "(an entry was removed)", path);
    bool inOutput = isBelow(path, outRelative) && code != -1;
    if (!inOutput || node.type != 'f') check(found->second == node, "(an entry changed)", path);
  }
  for (const auto& [path, node] : after) {
    auto old = before.find(path);
    if (old != before.end() && old->second == node) continue;
    // A new or rewritten entry: the output folder with its parents, or an output written
    // from the input at the same place.
    if (node.type == 'd' && old == before.end() &&
        (path == outRelative || isBelow(outRelative, path))) {
      continue;
    }
    check(isBelow(path, outRelative), "(written outside the output)", path);
    if (path == outRelative + "/.ondrel-manifest" && old == before.end())
      continue;  // the run's record
    check(node.type == 'f' || (node.type == 'd' && old == before.end()), "(not a file)", path);
    if (node.type == 'd') continue;
    std::string relative = path.substr(outRelative.size() + 1);
    std::string source, expected;
    check(endsWithHx(relative), "(not a Haxe file)", path);
    check(fuzztree::readRegular(tree.root + "/in/" + relative, source), "(no such input)", path);
    check(expectedOutput(source, tree.defines, expected) == Verdict::Output,
          "(written from a failing input)", path);
    check(node.data == expected, "(wrong output)", path);
  }
  // Success means every plain Haxe file of the input has its output.
  if (code == 0) {
    for (const auto& [path, node] : before) {
      if (node.type != 'f' || !isBelow(path, "in") || !endsWithHx(path)) continue;
      std::string relative = path.substr(3);
      bool plain = true;  // no link on the way
      for (size_t slash = relative.find('/'); slash != std::string::npos;
           slash = relative.find('/', slash + 1)) {
        auto folder = before.find("in/" + relative.substr(0, slash));
        plain = plain && folder != before.end() && folder->second.type == 'd';
      }
      if (!plain) continue;
      std::string expected;
      Verdict verdict = expectedOutput(node.data, tree.defines, expected);
      check(verdict != Verdict::Error, "(success with a failing input)", path);
      if (verdict == Verdict::Stopped) continue;
      auto output = after.find(outRelative + "/" + relative);
      check(output != after.end() && output->second.data == expected, "(output missing)", path);
    }
  }
  return 0;
}
