#include "ondrel/tree/tree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_set>

#include "ondrel/exceptions.h"
#include "ondrel/platform/comparing_output.h"
#include "ondrel/platform/content_hash.h"
#include "ondrel/platform/output_file.h"
#include "ondrel/platform/platform.h"
#include "ondrel/platform/stream.h"
#include "ondrel/preprocess.h"
#include "ondrel/tree/folder_schedule.h"
#include "ondrel/tree/output_folder.h"
#include "ondrel/tree/tree_walk.h"
#include "zorvik/error.h"
#include "zorvik/format.h"
#include "zorvik/io_messages.h"
#include "zorvik/text.h"
#include "zorvik/toplevel.h"

namespace ondrel {

using platform::Directory;
using platform::FileIdentity;
using platform::PathKind;
using zorvik::escapeControls;
using zorvik::format;
using zorvik::IoError;

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool holds(const std::vector<FileIdentity>& identities, const FileIdentity& id) {
  return std::find(identities.begin(), identities.end(), id) != identities.end();
}

using IdentitySet = std::unordered_set<FileIdentity, platform::FileIdentityHash>;

bool meets(const std::vector<FileIdentity>& chain, const IdentitySet& set) {
  return std::any_of(chain.begin(), chain.end(),
                     [&](const FileIdentity& id) { return set.count(id) > 0; });
}

// note [the output folder]
// The output folder is opened one name at a time, as the system resolves the path (links and
// ".." included: the path is the user's), and created where it ends. Input and output may not
// hold each other, which is decided by identities, never by path text, so no spelling, link
// or bind mount hides it: no folder above the output (itself included) may be a folder of the
// input tree, and the output may not be a folder above the input. Both are known before
// anything is created: past the first missing name, every folder is a new one, and ".." among
// those names is resolved as text, which is exact for folders that have no links.
Directory openOutputRoot(const std::string& inDir, const std::string& outDir, const Directory& in,
                         const IdentitySet& inputFolders) {
  std::string path = platform::genericPath(outDir);
  size_t root = platform::rootLength(path);
  Directory at = platform::openDirectory(root > 0 ? path.substr(0, root) : ".");
  std::vector<std::string> names;
  for (size_t begin = root; begin <= path.size();) {
    size_t end = std::min(path.find('/', begin), path.size());
    if (end > begin) names.push_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  auto check = [&](const Directory& dir, bool isOutput) {
    std::vector<FileIdentity> above = platform::ancestorsOf(dir);
    if (above.empty() || !meets(above, inputFolders)) return;
    if (isOutput && above[0] == platform::identityOf(in)) {
      throw zorvik::outputIsInputDirectory(outDir);
    }
    throw zorvik::outputInsideInput(outDir, inDir);
  };
  std::string shown = path.substr(0, root);  // the part of the path that exists, for messages
  std::vector<std::string> missing;          // the names to create below `at`, in order
  for (const std::string& name : names) {
    if (name == ".") continue;
    if (name == ".." && !missing.empty()) {
      missing.pop_back();
      continue;
    }
    if (!missing.empty()) {
      missing.push_back(name);
      continue;
    }
    Directory next;
    try {
      next = platform::openSubdirectoryFollowing(at, name);
    } catch (const IoError& e) {
      throw zorvik::cannotCreateDirectory(joinPath(shown, name), e.what());
    }
    if (!next.isOpen()) {
      if (name == "..") {
        throw zorvik::cannotCreateDirectory(outDir, std::strerror(ENOENT));
      }
      missing.push_back(name);
      continue;
    }
    at = std::move(next);
    shown = joinPath(shown, name);
  }
  if (missing.empty()) {  // all there: it may hold the input, or lie in it
    check(at, true);
    if (holds(platform::ancestorsOf(in), platform::identityOf(at))) {
      throw zorvik::outputHoldsInput(outDir, inDir);
    }
    return at;
  }
  check(at, false);
  for (const std::string& name : missing) {
    shown = joinPath(shown, name);
    try {
      at = platform::makeSubdirectory(at, name);
    } catch (const IoError& e) {
      throw zorvik::cannotCreateDirectory(shown, e.what());
    }
  }
  return at;
}

// Standard output that is one of the inputs (`ondrel in /o:out >> in/A.hx`) would take the
// run's lines into that file. Only a regular file on the input's file system can be one, so
// only then is each input looked at, before anything is written.
void refuseStandardOutputAmongInputs(const Directory& in, const std::string& inDir,
                                     const TreeListing& listing,
                                     const std::vector<FileIdentity>& inIdentities) {
  constexpr int kStandardOutputFd = 1;
  FileIdentity out;
  if (platform::descriptorKind(kStandardOutputFd) != PathKind::Regular ||
      !platform::identityOfDescriptor(kStandardOutputFd, out)) {
    return;
  }
  if (std::none_of(inIdentities.begin(), inIdentities.end(),
                   [&](const FileIdentity& id) { return id.device == out.device; })) {
    return;
  }
  FolderOpener opener(in, listing.folders, inIdentities);
  for (const TreeFile& file : listing.files) {
    if (!file.error.empty()) continue;
    FileIdentity input;
    try {
      if (!platform::identityAt(opener.open(file.folder), file.name, input)) continue;
    } catch (const IoError&) {
      continue;  // reported when the file's turn comes
    }
    if (input == out) {
      throw StandardOutputIsInput(
          zorvik::sameInputAndOutput(joinPath(inDir, file.relativePath)).message());
    }
  }
}

// The line a single-file run would print for the error being handled, without a line end.
// A file error names its file itself; any other error (OutOfMemory, …) is prefixed with the
// input's name, so that every line of a tree run says which file it is about.
std::string describeFailure(const std::string& inPath) {
  try {
    throw;
  } catch (const PreprocessException& e) {
    return format("{}:{}", escapeControls(inPath), e.message());
  } catch (...) {
    std::string text = zorvik::describeError(std::current_exception(), zorvik::kLineEnd);
    std::string end = zorvik::kLineEnd;
    if (endsWith(text, end)) text.erase(text.size() - end.size());
    try {
      throw;
    } catch (const IoError&) {
      return text;
    } catch (...) {
      return format("{}: {}", escapeControls(inPath), text);
    }
  }
}

// One file of a tree: its input opened without waiting and checked to be a regular file, its
// output created in its folder's image, never through a link, and its bytes hashed into
// `hash`. Returns true when the output already held them and was left untouched.
bool preprocessTreeFile(FolderOpener& inFolders, FolderOpener& outFolders, const TreeFile& file,
                        const std::string& inPath, const std::string& outPath,
                        const std::vector<TreeFolder>& folders, const std::string& outDir,
                        const SharedDefines& defines, ContentHash& hash) {
  const std::string& relativeFolder = folders[file.folder].relativePath;
  int fd;
  platform::EntryInfo inputInfo;  // its size and identity, known from opening it
  try {
    fd = platform::openRegularFileAt(inFolders.open(file.folder), file.name, true, &inputInfo);
  } catch (const IoError& e) {
    throw zorvik::cannotOpenInputFile(inPath, e.what());
  }
  FdInputStream input(fd, inPath, true);
  const Directory* outFolder;
  try {
    outFolder = &outFolders.open(file.folder);
  } catch (const IoError& e) {
    throw zorvik::cannotOpenDirectory(joinPath(outDir, relativeFolder), e.what());
  }
  // An output that already holds the result is compared, not rewritten; what stands at its
  // place is examined once, without following it, and only a regular file is read. What is
  // known of both files is handed on, so no file is asked twice.
  platform::EntryInfo existing;
  bool examined = true;
  try {
    existing = platform::examineAt(*outFolder, file.name);
  } catch (const IoError&) {
    examined = false;  // the output file says why
  }
  auto makeOutput = [&] {
    return examined ? std::make_unique<OutputFile>(*outFolder, file.name, outPath, -1, &existing)
                    : std::make_unique<OutputFile>(*outFolder, file.name, outPath, fd);
  };
  uint64_t existingSize = 0;
  std::unique_ptr<FdInputStream> old;
  if (examined && !existing.isLink && existing.kind == PathKind::Regular) {
    if (inputInfo.identity == existing.identity) throw zorvik::sameInputAndOutput(outPath);
    old = openExistingOutputAt(*outFolder, file.name, outPath, existingSize);
  }
  if (old) {
    ComparingOutput compared(outPath, std::move(old), existingSize,
                             static_cast<int64_t>(inputInfo.size), makeOutput);
    HashingOutputStream hashing(compared);
    preprocessStreams(input, hashing, defines);
    hash = hashing.hash();
    return compared.commit();
  }
  std::unique_ptr<OutputFile> output = makeOutput();
  HashingOutputStream hashing(*output);
  preprocessStreams(input, hashing, defines);
  hash = hashing.hash();
  output->commit();
  return false;
}

}  // namespace

int preprocessTree(const std::string& inDir, const std::string& outDir,
                   const SharedDefines& defines, std::FILE* report, unsigned threads) {
  platform::installSignalCleanup();
  platform::allowManyOpenFiles();
  PathKind kind = platform::pathKind(outDir);
  if (kind != PathKind::Directory && kind != PathKind::Missing) {
    throw zorvik::outputIsNoDirectory(outDir, inDir);
  }
  Directory in;
  try {
    in = platform::openDirectory(inDir);
  } catch (const IoError& e) {
    throw zorvik::cannotReadDirectory(inDir, e.what());
  }
  TreeListing listing = listHaxeFiles(in, inDir);
  const std::vector<TreeFolder>& folders = listing.folders;
  const std::vector<TreeFile>& files = listing.files;
  std::vector<FileIdentity> inIdentities;
  IdentitySet inputFolders;
  for (const TreeFolder& folder : folders) {
    inIdentities.push_back(folder.identity);
    inputFolders.insert(folder.identity);
  }
  refuseStandardOutputAmongInputs(in, inDir, listing, inIdentities);
  Directory out = openOutputRoot(inDir, outDir, in, inputFolders);
  OutputFolder manifest(outDir);  // the lock and the manifest, before anything is written

  // The output folders first, one thread: each once, in order, so the workers only write
  // files. Only folders that are to hold a file are made.
  std::vector<FileIdentity> outIdentities(folders.size());
  outIdentities[0] = platform::identityOf(out);
  std::vector<std::string> folderErrors(folders.size());
  {
    std::vector<char> needed(folders.size(), 0);
    for (const TreeFile& file : files) {
      if (!file.error.empty()) continue;
      for (size_t f = file.folder; f != 0 && !needed[f]; f = folders[f].parent) needed[f] = 1;
    }
    FolderOpener opener(out, folders, outIdentities);
    for (size_t f = 1; f < folders.size(); ++f) {
      if (!needed[f]) continue;
      size_t parent = folders[f].parent;
      if (!folderErrors[parent].empty()) {
        folderErrors[f] = folderErrors[parent];
        continue;
      }
      std::string shown = joinPath(outDir, folders[f].relativePath);
      try {
        Directory made = platform::makeSubdirectory(opener.open(parent), folders[f].name);
        outIdentities[f] = platform::identityOf(made);
      } catch (const IoError& e) {
        folderErrors[f] = "IOError: " + zorvik::cannotCreateDirectory(shown, e.what()).message();
        continue;
      }
      if (inputFolders.count(outIdentities[f]) > 0) {  // a bind mount of an input folder
        throw zorvik::outputIsInputFolder(shown, inDir);
      }
    }
  }

  // Threads take the files a folder at a time, and the lines come out in the order of the
  // paths however the files are scheduled: see note [work by folder].
  std::vector<std::string> messages(files.size());
  std::vector<OutputResult> results(files.size());
  std::vector<size_t> folderOf;
  folderOf.reserve(files.size());
  for (const TreeFile& file : files) folderOf.push_back(file.folder);
  auto makeWorker = [&]() -> std::function<void(size_t)> {
    // Each thread keeps its own chain of open folders.
    auto inFolders = std::make_shared<FolderOpener>(in, folders, inIdentities);
    auto outFolders = std::make_shared<FolderOpener>(out, folders, outIdentities);
    return [&, inFolders, outFolders](size_t i) {
      const TreeFile& file = files[i];
      std::string message =
          file.error.empty() ? folderErrors[file.folder] : "IOError: " + file.error;
      OutputResult result{file.relativePath, OutputKind::Failed};
      if (message.empty()) {
        std::string inPath = joinPath(inDir, file.relativePath);
        try {
          ContentHash hash;
          bool untouched = preprocessTreeFile(*inFolders, *outFolders, file, inPath,
                                              joinPath(outDir, file.relativePath), folders, outDir,
                                              defines, hash);
          result = {file.relativePath, untouched ? OutputKind::Unchanged : OutputKind::Written,
                    hash.size(), hash.value()};
        } catch (const ErrorDirectiveException&) {
          // A file stopped by its own selected #error says it is not meant for these
          // defines: its line is printed, but it leaves the run successful.
          message = describeFailure(inPath);
          result.kind = OutputKind::Guarded;
        } catch (...) {
          message = describeFailure(inPath);
        }
      }
      messages[i] = std::move(message);
      results[i] = std::move(result);
    };
  };
  bool failed = false;
  runByFolder(folderOf, threads, makeWorker, [&](size_t i) {
    if (messages[i].empty()) return;
    if (results[i].kind != OutputKind::Guarded) failed = true;
    std::string line = std::move(messages[i]) + zorvik::kLineEnd;
    std::fwrite(line.data(), 1, line.size(), report);
    std::fflush(report);
  });

  // The folders that could not be listed may still hold inputs: their outputs are not stale.
  std::vector<std::string> unreadable;
  std::vector<OutputResult> fileResults;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].error.empty())
      fileResults.push_back(std::move(results[i]));
    else
      unreadable.push_back(files[i].relativePath);
  }
  for (std::string& problem : manifest.finish(fileResults, unreadable)) {
    failed = true;
    problem += zorvik::kLineEnd;
    std::fwrite(problem.data(), 1, problem.size(), report);
  }
  std::fflush(report);
  return failed ? 1 : 0;
}

}  // namespace ondrel
