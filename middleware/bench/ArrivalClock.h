#pragma once
// Where the arrival batches' time goes, from the store's step marks
// (SetArrivalStepHook): the rows come first, then the files, the sync and
// the commit. The store and receive benchmarks print it. One storing thread
// at a time.

#include "store/ArrivalSteps.h"

#include <chrono>
#include <cstddef>

struct ArrivalClock {
    using Clock = std::chrono::steady_clock;

    Clock::time_point began, last, firstPlaced, lastPlaced, lastStaged;
    // Since the start: the first row of the first batch, the last commit.
    double firstRowAt = -1, lastCommitAt = -1;
    bool placed = false, staged = false;
    // Before the first row of a batch: the parse when the store parses, the
    // wait for the next batch when a pass hands it over parsed.
    double parse = 0, rows = 0, files = 0, sync = 0, commit = 0;
    int commits = 0;

    static ArrivalClock &running()
    {
        static ArrivalClock clock;
        return clock;
    }
    // Starts counting anew from now.
    static void start()
    {
        running() = ArrivalClock();
        running().last = running().began = Clock::now();
        SetArrivalStepHook(onStep);
    }
    static void stop() { SetArrivalStepHook(nullptr); }

private:
    static double between(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    static void onStep(ArrivalStep step, size_t)
    {
        ArrivalClock &c = running();
        const Clock::time_point now = Clock::now();
        switch (step) {
        case ArrivalStep::Placed:
            if (!c.placed)
                c.firstPlaced = now;
            if (c.firstRowAt < 0)
                c.firstRowAt = between(c.began, now);
            c.placed = true;
            c.lastPlaced = now;
            return;
        case ArrivalStep::Staged:
            c.lastStaged = now;
            c.staged = true;
            return;
        case ArrivalStep::Durable: {
            // Parsing, the rows, the files written; then the sync.
            const Clock::time_point rowsDone = c.placed ? c.lastPlaced : c.last;
            c.parse += between(c.last, c.placed ? c.firstPlaced : now);
            if (c.placed)
                c.rows += between(c.firstPlaced, c.lastPlaced);
            c.files += between(rowsDone, c.staged ? c.lastStaged : now);
            if (c.staged)
                c.sync += between(c.lastStaged, now);
            c.placed = c.staged = false;
            break;
        }
        case ArrivalStep::RowsWritten:
            c.rows += between(c.last, now);
            break;
        case ArrivalStep::Committed:
            c.commit += between(c.last, now);
            ++c.commits;
            c.lastCommitAt = between(c.began, now);
            break;
        }
        c.last = now;
    }
};
