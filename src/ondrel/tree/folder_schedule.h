#pragma once
// The schedule of a directory run: files handed to the threads a folder at a time, results
// reported in the order of the files.
//
// note [work by folder]
// Threads that write into one folder at once queue on that folder's lock in the kernel:
// handing out the files one by one in path order puts every thread in the same folder. So
// each thread takes a run of consecutive files of one folder (a long folder split in pieces,
// so that the last pieces still spread over the threads), and the threads work in different
// folders wherever the tree has several. A thread says it is done once per run, not per file,
// and the reporting thread waits for runs in order, so wake-ups are few however many files
// there are, and the reports still come in file order.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace ondrel {

/// The runs [begin, end) of consecutive items with the same `folderOf` value, in order, each
/// at most `limit` items long (at least 1).
std::vector<std::pair<size_t, size_t>> runsByFolder(const std::vector<size_t>& folderOf,
                                                    size_t limit);

/// Does every item 0 .. folderOf.size() - 1 on up to `threads` threads (0: one per processor),
/// a run of one folder's items at a time (see runsByFolder): each thread calls `makeWorker`
/// once and the callable it returns for each of its items. Calls `report(i)` on the calling
/// thread for every item in order, once the item and all before it are done. Neither may
/// throw. Returns when every item is reported.
void runByFolder(const std::vector<size_t>& folderOf, unsigned threads,
                 const std::function<std::function<void(size_t)>()>& makeWorker,
                 const std::function<void(size_t)>& report);

}  // namespace ondrel
