#pragma once

// Shared by the benchmarks: the output line every tool reads, and a robust timer.

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

namespace bench {

// BENCH <name> <value> <unit> target <op> <number> PASS|FAIL
inline void report(const char *name, double value, const char *unit, const char *op, double target)
{
    const bool pass = (op[0] == '<') ? value <= target : value >= target;
    std::printf("BENCH %s %.3f %s target %s %g %s\n", name, value, unit, op, target, pass ? "PASS" : "FAIL");
    std::fflush(stdout);
}

// Median wall time in milliseconds over `runs` runs (after one warm-up): the median shrugs
// off a noisy neighbour on a shared machine.
inline double medianMs(int runs, const std::function<void()> &work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

} // namespace bench
