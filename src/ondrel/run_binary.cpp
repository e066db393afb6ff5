/*
 * Gives end-to-end tests file helpers that take UTF-8 paths and, outside Windows, a way to run a
 * program and capture what it did. Each run gets its own scratch directory: the input text is
 * written there, a forked child redirects its standard streams to files in it, and the parent
 * waits before reading the results back. The helpers share no state.
 */
#include "ondrel/run_binary.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32  // run_binary_windows.cpp starts processes the Windows way
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ondrel::testing {

#ifndef _WIN32
std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/ondrel-test-XXXXXX";
  // mkdtemp replaces the X's in place, so the pattern becomes the real directory name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
#endif

void writeFile(const std::string& path, const std::string& text) {
  // By the UTF-8 name, also where the system takes wide names.
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A failed open is caught here too, since writing to an unopened stream sets its error state.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace fs = std::filesystem;

void makeDirectories(const std::string& path) { fs::create_directories(fs::u8path(path)); }

void removeTree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(fs::u8path(path), ignored);
}

void copyFile(const std::string& from, const std::string& to) {
  fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::overwrite_existing);
}

void makeAlias(const std::string& existing, const std::string& alias) {
#ifdef _WIN32
  fs::create_hard_link(fs::u8path(existing), fs::u8path(alias));
#else
  // The link stores its target as given, so a relative `existing` is resolved from the alias's
  // folder, not the current directory.
  fs::create_symlink(fs::u8path(existing), fs::u8path(alias));
#endif
}

#ifndef _WIN32
bool fileExists(const std::string& path) {
  struct stat info {};
  // stat follows links: a dangling alias counts as absent, while a directory counts as existing.
  return ::stat(path.c_str(), &info) == 0;
}

RunResult runBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::string& workDir, const std::string& stdinText) {
  // Files rather than pipes: no deadlock however much either side writes.
  std::string scratch = makeTempDir();
  std::string inPath = scratch + "/stdin", outPath = scratch + "/stdout",
              errPath = scratch + "/stderr";
  writeFile(inPath, stdinText);

  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir, so a relative TMPDIR still works. _exit skips the exit
    // handlers and stream buffers inherited from the parent.
    if (in < 0 || out < 0 || err < 0 || ::chdir(workDir.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    // execv runs after chdir and searches no PATH, so a relative `binary` is taken from `workDir`.
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  RunResult result;
  // A child killed by signal 9 yields 137, as in a shell.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  ::unlink(inPath.c_str());
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  ::rmdir(scratch.c_str());
  return result;
}

#endif

}  // namespace ondrel::testing
