#pragma once
// The registry of temporary files that a signal (POSIX) or a console event (Windows)
// removes, and the names those files get. platform_posix.cpp and platform_windows.cpp each
// include it once; only the path's character type and the calls that create, park and
// remove differ between them.
//
// note [temporary files on a signal]
// Each registered temporary file lives in a fixed slot, so the handler needs no allocation
// and no lock: it claims every ready slot (2 -> 3) and removes its path. A slot the handler
// claimed is never reused, so its text cannot change under the handler.
// Other threads go on running while the handler works, and one of them may be creating a
// file. So creating happens inside a window: a thread counts itself in (`creating`), and
// stops for good if the program is already `dying`; the handler marks the program dying, then
// waits until no other thread is inside a window, and only then removes the files. The two
// sequentially consistent steps on each side mean that either the thread sees `dying` and
// creates nothing, or the handler sees the thread and waits for its file to be registered.
// A POSIX signal handler runs on the thread it interrupted, which does not count: it is
// stopped, and dies when the handler returns, before it can create its file. A Windows
// console handler runs on a thread of its own, which is never inside a window.

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "ondrel/platform/platform.h"
#include "zorvik/format.h"

namespace ondrel::platform {

// Everything here belongs to the one platform file that includes it.
namespace {

/// Never returns: parks the calling thread until the handler ends the program. Each
/// platform file defines it.
[[noreturn]] void parkUntilTheEnd();

std::atomic<bool> dying{false};
std::atomic<int> creating{0};
thread_local bool creatingHere = false;

// While one lives, the thread may be creating a temporary file.
class CreationWindow {
 public:
  CreationWindow() {
    creating.fetch_add(1);
    creatingHere = true;
    if (dying.load()) {
      creating.fetch_sub(1);
      creatingHere = false;
      parkUntilTheEnd();
    }
  }
  ~CreationWindow() { close(); }
  CreationWindow(const CreationWindow&) = delete;
  CreationWindow& operator=(const CreationWindow&) = delete;
  void close() {
    if (!open_) return;
    open_ = false;
    creatingHere = false;
    creating.fetch_sub(1);
  }

 private:
  bool open_ = true;
};

/// The slots, for paths of `Char` (char on POSIX, wchar_t on Windows), each with the
/// descriptor of the folder it is relative to (POSIX; -1 where the path is whole).
template <typename Char>
class TemporaryRegistry {
 public:
  /// A slot holding `path` (`length` characters) in `folder`, or -1 when the path is too
  /// long or every slot is taken.
  int add(int folder, const Char* path, size_t length) {
    if (length >= kMaxPath) return -1;
    for (int i = 0; i < kTemporarySlots; ++i) {
      int expected = kFree;
      if (!slots_[i].state.compare_exchange_strong(expected, kWriting)) continue;
      slots_[i].folder = folder;
      std::memcpy(slots_[i].path, path, (length + 1) * sizeof(Char));
      slots_[i].state.store(kReady);
      return i;
    }
    return -1;
  }

  void remove(int slot) noexcept {
    if (slot < 0 || slot >= kTemporarySlots) return;
    int ready = kReady;
    slots_[slot].state.compare_exchange_strong(ready, kFree);  // fails once claimed
  }

  /// For the handler: marks the program dying, waits for the threads inside a creation
  /// window, then claims every registered path and passes it with its folder to `removePath`.
  template <typename RemovePath>
  void removeAll(RemovePath removePath) noexcept {
    dying.store(true);
    int self = creatingHere ? 1 : 0;
    for (long spins = 0; creating.load() > self && spins < 100000000; ++spins) {
      // another thread is between naming its file and registering it: a few instructions
    }
    for (Slot& slot : slots_) {
      int ready = kReady;
      if (slot.state.compare_exchange_strong(ready, kClaimed)) removePath(slot.folder, slot.path);
    }
  }

 private:
  static constexpr size_t kMaxPath = 4096;
  enum SlotState : int { kFree = 0, kWriting = 1, kReady = 2, kClaimed = 3 };
  // Every member initialised, so a registry of static duration is constant-initialised:
  // zero pages that the program never touches, where a start-up loop would write them all.
  struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    Char path[kMaxPath] = {};
  };
  Slot slots_[kTemporarySlots];
};

/// A fresh name for a temporary file beside the file `base`: ".BASE.ondrel-" and a random
/// number, different on every call and thread.
inline std::string temporaryName(const std::string& base) {
  thread_local std::mt19937_64 random(std::random_device{}() ^
                                      std::hash<std::thread::id>{}(std::this_thread::get_id()));
  return zorvik::format(".{}.ondrel-{}", base, random() % 1000000000000ULL);
}

}  // namespace

}  // namespace ondrel::platform
