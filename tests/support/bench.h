#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

/// Each benchmark defines this; the result is its exit code.
int runBench();

inline void printFigure(const char* name, double value)
{
    std::printf("%s %.4g\n", name, value);
    std::fflush(stdout);
}

inline double median(std::vector<double> samples)
{
    std::ranges::sort(samples);
    return samples.at(samples.size() / 2);
}

template <typename Work>
double secondsTaken(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A figure of /proc/PROCESS/status in MiB, such as "VmRSS:"; 0 when the process has gone.
inline double statusMiB(const std::string& field, const std::string& process = "self")
{
    std::ifstream status("/proc/" + process + "/status");
    std::string word;
    while (status >> word && word != field) {}
    double kibibytes = 0;
    status >> kibibytes;
    return kibibytes / 1024;
}
