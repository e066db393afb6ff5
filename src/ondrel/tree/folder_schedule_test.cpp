/*
 * Checks the cutting into runs against lists worked out by hand, and the threaded schedule by
 * counting what each item went through. The second test varies threads and items so that either
 * can outnumber the other.
 */
#include "ondrel/tree/folder_schedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace ondrel {

using Runs = std::vector<std::pair<size_t, size_t>>;

TEST(FolderSchedule, RunsKeepToOneFolderAndToTheLimit) {
  EXPECT_EQ(runsByFolder({}, 4), Runs{});
  // The later 0 gets a run of its own: only neighbours are joined, so the order of items is kept.
  EXPECT_EQ(runsByFolder({0, 0, 1, 1, 1, 0, 2}, 4), (Runs{{0, 2}, {2, 5}, {5, 6}, {6, 7}}));
  EXPECT_EQ(runsByFolder({3, 3, 3, 3, 3}, 2), (Runs{{0, 2}, {2, 4}, {4, 5}}));
  EXPECT_EQ(runsByFolder({1, 1}, 0), (Runs{{0, 1}, {1, 2}}));
}

TEST(FolderSchedule, EveryItemIsDoneOnceAndReportedInOrderAfterItIsDone) {
  for (unsigned threads : {1u, 2u, 7u, 64u}) {
    for (size_t count : {size_t{1}, size_t{5}, size_t{1000}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " items");
      std::vector<size_t> folderOf(count);
      // Every fifth item goes to another folder, so runs stay short: item 0 is in folder 1000,
      // items 1 to 4 in folder 0, item 5 in 1000 again.
      for (size_t i = 0; i < count; ++i) folderOf[i] = i / 37 + (i % 5 == 0 ? 1000 : 0);
      std::unique_ptr<std::atomic<int>[]> doneCount(new std::atomic<int>[count]());
      std::atomic<int> workersMade{0};
      std::vector<size_t> reported;
      bool reportedEarly = false;
      runByFolder(
          folderOf, threads,
          [&] {
            ++workersMade;
            return [&](size_t i) {
              if (i % 3 == 0) std::this_thread::yield();  // finish out of order
              doneCount[i].fetch_add(1);
            };
          },
          [&](size_t i) {
            // Reports come on the calling thread alone, so this flag and the vector need no lock;
            // the counters, shared with the workers, are atomic.
            reportedEarly = reportedEarly || doneCount[i].load() != 1;
            reported.push_back(i);
          });
      EXPECT_FALSE(reportedEarly);
      ASSERT_EQ(reported.size(), count);
      for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(reported[i], i);
        EXPECT_EQ(doneCount[i].load(), 1);
      }
      EXPECT_GE(workersMade.load(), 1);
      // Fewer workers than threads is right when there are fewer runs: one item makes one worker
      // even with 64 threads.
      EXPECT_LE(workersMade.load(), static_cast<int>(threads));
    }
  }
}

}  // namespace ondrel
