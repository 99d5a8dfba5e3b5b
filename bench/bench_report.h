#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// Timing and reporting shared by the benchmarks. A figure is printed as
// "bench: NAME VALUE UNIT" for scripts; "detail: ..." lines give the absolute times
// behind a ratio for the reader.
namespace BenchReport {

using Clock = std::chrono::steady_clock;

// Milliseconds one call of job takes.
template <typename Job> double millisecondsOf(Job &&job)
{
    const auto start = Clock::now();
    job();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A ratio measured side by side: each repetition times the job and its reference back
// to back, so a machine that slows down for a while slows both, and the median of the
// per-repetition ratios is taken.
struct Ratio {
    double ratio;
    double jobMs;
    double referenceMs;
};

template <typename Job, typename Reference>
Ratio interleaved(int repetitions, Job &&job, Reference &&reference)
{
    std::vector<double> ratios, jobs, references;
    for (int i = 0; i < repetitions; ++i) {
        // Alternate which goes first, so neither always runs on a warmed cache.
        double jobMs, referenceMs;
        if (i % 2) {
            referenceMs = millisecondsOf(reference);
            jobMs = millisecondsOf(job);
        } else {
            jobMs = millisecondsOf(job);
            referenceMs = millisecondsOf(reference);
        }
        ratios.push_back(jobMs / referenceMs);
        jobs.push_back(jobMs);
        references.push_back(referenceMs);
    }
    return {median(ratios), median(jobs), median(references)};
}

inline void figure(const char *name, double value, const char *unit)
{
    std::printf("bench: %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

template <typename... Args> void detail(const char *format, Args... args)
{
    std::printf("detail: ");
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
}

// Keeps the optimiser from dropping work whose result nothing else reads.
template <typename T> void keep(const T &value)
{
    asm volatile("" : : "r,m"(value) : "memory");
}

} // namespace BenchReport
