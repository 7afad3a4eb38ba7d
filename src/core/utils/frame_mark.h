#pragma once

// For the benchmarks: the process's peak RSS, and the line that marks a program's first frame
// ("ZARVI_FRAME <CLOCK_MONOTONIC ns> <peak RSS kB>"), which the start-up benchmark reads from
// the client and from its floor program alike. Header-only: the floor programs link Qt alone.

#include <cstdio>
#include <ctime>

namespace framemark {

// VmHWM from /proc/self/status; 0 where there is none.
inline long peakRssKb()
{
    long peakKb = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &peakKb) == 1)
                break;
        std::fclose(status);
    }
    return peakKb;
}

inline void printFrameMark()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("ZARVI_FRAME %lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, peakRssKb());
    std::fflush(stdout);
}

} // namespace framemark
