/*
 * Cuts the items into runs, lets threads claim the runs from a shared counter, and reports the
 * results on the calling thread. A finished run is published by a flag set under the mutex. The
 * caller waits for the flags in run order, so each report sees what the worker wrote for that
 * item.
 */
#include "ondrel/tree/folder_schedule.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "ondrel/platform/platform.h"

namespace ondrel {

std::vector<std::pair<size_t, size_t>> runsByFolder(const std::vector<size_t>& folderOf,
                                                    size_t limit) {
  limit = std::max<size_t>(limit, 1);
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t begin = 0; begin < folderOf.size();) {
    size_t end = begin + 1;
    while (end < folderOf.size() && end - begin < limit && folderOf[end] == folderOf[begin]) ++end;
    runs.emplace_back(begin, end);
    begin = end;
  }
  return runs;
}

void runByFolder(const std::vector<size_t>& folderOf, unsigned threads,
                 const std::function<std::function<void(size_t)>()>& makeWorker,
                 const std::function<void(size_t)>& report) {
  if (folderOf.empty()) return;
  if (threads == 0) threads = platform::hardwareThreads();
  // Runs short enough that every thread gets several: the last ones to finish stay short.
  size_t limit = std::clamp<size_t>(folderOf.size() / (size_t{threads} * 8), 8, 256);
  // With 1000 items and 4 threads the limit is 1000 / 32 = 31; ten items would give 0, which the
  // clamp raises to 8.
  std::vector<std::pair<size_t, size_t>> runs = runsByFolder(folderOf, limit);

  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable runDone;
  std::vector<char> done(runs.size(), 0);  // under `mutex`
  auto work = [&] {
    // Made inside the thread, so state held by the callable belongs to one thread; `makeWorker`
    // itself may be called by several threads at once.
    std::function<void(size_t)> worker = makeWorker();
    for (size_t r = next++; r < runs.size(); r = next++) {
      for (size_t i = runs[r].first; i < runs[r].second; ++i) worker(i);
      {
        std::lock_guard<std::mutex> lock(mutex);
        done[r] = 1;
      }
      runDone.notify_one();  // only the reporting thread waits
    }
  };
  size_t workerCount = std::min<size_t>({threads, runs.size(), 64});
  std::vector<std::thread> workers;
  try {
    for (size_t t = 0; t < workerCount; ++t) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // The system has no more threads to give: those that started do the work.
  }
  if (workers.empty()) work();

  for (size_t r = 0; r < runs.size(); ++r) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The flag is tested before sleeping, so a run that ended before this wait is not missed.
      runDone.wait(lock, [&] { return done[r] != 0; });
    }
    for (size_t i = runs[r].first; i < runs[r].second; ++i) report(i);
  }
  // The threads use this function's locals by reference, so they must end before it returns.
  for (std::thread& worker : workers) worker.join();
}

}  // namespace ondrel
