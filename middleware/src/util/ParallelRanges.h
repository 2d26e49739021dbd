#pragma once
// Splits the indexes 0..count-1 into a few ranges and calls `each(from, to)`
// for every range, the first on the calling thread and the others on threads
// of their own, returning when all are done. A range is never smaller than
// `perThread` indexes (a small count stays on the calling thread), and there
// are at most `maxThreads` ranges. Used where the items of a batch are
// independent: the arrivals a store batch parses, the files it writes.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

template <class Each>
void ForEachRange(std::size_t count, std::size_t maxThreads, std::size_t perThread, Each each)
{
    const std::size_t threads = std::min(maxThreads, (count + perThread - 1) / perThread);
    if (threads <= 1) {
        each(std::size_t(0), count);
        return;
    }
    const std::size_t share = (count + threads - 1) / threads;
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(each, t * share, std::min(count, (t + 1) * share));
    each(std::size_t(0), share);
    for (std::thread &thread : pool)
        thread.join();
}
