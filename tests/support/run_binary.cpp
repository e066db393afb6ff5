/*
 * Starts programs for the tests and hands back what they did, next to the file helpers that set up
 * and inspect folders. On POSIX systems forkExec does every start: runBinary gives it files as
 * streams, waits and reads them back, runShell just waits, and startBinary leaves the child
 * running, so waitChild has to follow to reap it. removeTree calls runBinary there, which clears
 * its own scratch folder by hand and so never calls back.
 */
#include "support/run_binary.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32  // run_binary_windows.cpp starts processes the Windows way
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ondrel::testing {

namespace fs = std::filesystem;

// Files by their UTF-8 names, also where the system takes wide names.
void writeFile(const std::string& path, const std::string& text) {
  // Binary mode keeps Windows from turning "\n" into CR LF, so tests compare exact bytes.
  std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  // An empty file sets the fail bit on `text` here, as nothing was inserted; str() still gives "",
  // the right answer.
  text << in.rdbuf();
  return text.str();
}

void makeDirectories(const std::string& path) { fs::create_directories(fs::u8path(path)); }

void removeTree(const std::string& path) {
#ifndef _WIN32
  // A test may have taken rights away, or made a tree deeper than a path can name: chmod
  // and rm walk any tree, std::filesystem does not.
  runBinary("/bin/chmod", {"-R", "u+rwx", "--", path}, ".");
  // chmod goes first because rm cannot empty a folder it may not write or search. Both exit codes
  // are dropped, so a missing path passes quietly, and "--" keeps a path with a leading dash from
  // being read as an option.
  runBinary("/bin/rm", {"-rf", "--", path}, ".");
#else
  // A test may have made files read-only, which Windows will not delete: every folder
  // below is made writable, and every file, links left alone. No recursion.
  std::error_code ignored;
  std::vector<fs::path> pending{fs::u8path(path)};
  while (!pending.empty()) {
    fs::path folder = std::move(pending.back());
    pending.pop_back();
    if (fs::is_symlink(folder, ignored) || !fs::is_directory(folder, ignored)) continue;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    // An error ends the listing of this folder alone; the folders still pending get their turn.
    for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
      if (it->is_symlink(ignored)) continue;
      if (it->is_directory(ignored)) {
        pending.push_back(it->path());
      } else {
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
      }
    }
    ignored.clear();
  }
  fs::remove_all(fs::u8path(path), ignored);
#endif
}

void copyFile(const std::string& from, const std::string& to) {
  fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::overwrite_existing);
}

// A relative `existing` is resolved differently: a symbolic link stores the text and resolves it
// from the folder of `alias`, a hard link looks it up from the current directory.
void makeAlias(const std::string& existing, const std::string& alias) {
#ifdef _WIN32
  fs::create_hard_link(fs::u8path(existing), fs::u8path(alias));
#else
  fs::create_symlink(fs::u8path(existing), fs::u8path(alias));
#endif
}

std::vector<std::string> listNames(const std::string& path) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(path))) {
    names.push_back(entry.path().filename().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

#ifndef _WIN32
std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/ondrel-test-XXXXXX";
  // mkdtemp writes the unique name over the six X's in `pattern`, hence the mutable buffer, and
  // creates the folder for its owner alone.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

namespace {

// Runs `argv` in a child whose standard streams are `in`, `out` and `err`.
pid_t forkExec(const std::string& binary, const std::vector<std::string>& args,
               const std::string& workDir, int in, int out, int err) {
  // posix_spawn rather than fork: the tests start thousands of processes, some from threads.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so 0, 1 and 2 reach the program while descriptors the
  // callers opened with O_CLOEXEC are closed as it starts.
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t child = -1;
  // The error comes back as the return value, not in errno. `binary` is taken as a path; PATH is
  // not searched.
  int failed = ::posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + binary);
  return child;
}

int statusToCode(int status) {
  // exit(3) gives 3; a child killed by SIGKILL (9) gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

RunResult runBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::string& workDir, const std::string& stdinText) {
  // Files rather than pipes: no deadlock however much either side writes.
  std::string scratch = makeTempDir();
  // Kept in a folder of their own, so a test that lists `workDir` does not meet them.
  std::string inPath = scratch + "/stdin", outPath = scratch + "/stdout",
              errPath = scratch + "/stderr";
  writeFile(inPath, stdinText);
  int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0 || err < 0) throw std::runtime_error("cannot open the stream files");
  pid_t child = forkExec(binary, args, workDir, in, out, err);
  ::close(in);
  ::close(out);
  ::close(err);
  int status = 0;
  ::waitpid(child, &status, 0);
  RunResult result;
  result.exitCode = statusToCode(status);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  ::unlink(inPath.c_str());
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  ::rmdir(scratch.c_str());
  return result;
}

Child startBinary(const std::string& binary, const std::vector<std::string>& args,
                  const std::string& workDir) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  // The writing end is marked close-on-exec next: a child holding a copy of it would never see its
  // own input end.
  int null = ::open("/dev/null", O_WRONLY);
  ::fcntl(pipeFds[1], F_SETFD, FD_CLOEXEC);
  Child child;
  child.pid = forkExec(binary, args, workDir, pipeFds[0], null, null);
  child.stdinFd = pipeFds[1];
  ::close(pipeFds[0]);
  ::close(null);
  return child;
}

int waitChild(Child& child) {
  // Closed before the wait: a child that reads to the end of its input would otherwise never
  // finish, and both sides would hang.
  if (child.stdinFd >= 0) ::close(child.stdinFd);
  child.stdinFd = -1;
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  return statusToCode(status);
}

int runShell(const std::string& script, const std::string& workDir) {
  int in = ::open("/dev/null", O_RDONLY);
  // Both outputs go to the test's own standard error, so a script's complaints show up beside the
  // test's; its input is empty.
  pid_t child = forkExec("/bin/sh", {"-c", script}, workDir, in, 2, 2);
  ::close(in);
  int status = 0;
  ::waitpid(child, &status, 0);
  return statusToCode(status);
}

#endif

}  // namespace ondrel::testing
