/*
 * Times two pieces of work round by round and leaves their medians, in milliseconds, in the
 * benchmark's counters. Each round adds one sample of seconds per run to either side, and the
 * number of samples so far decides which side goes first.
 */
#include "bench/support/Interleaved.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace benchsupport {

namespace {

double seconds(Clock clock)
{
    clockid_t id = CLOCK_THREAD_CPUTIME_ID;
    if (clock == Clock::Process)
        id = CLOCK_PROCESS_CPUTIME_ID;
    else if (clock == Clock::Wall)
        id = CLOCK_MONOTONIC;
    timespec now{};
    clock_gettime(id, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The mean time of `runs` runs of the work, timed together.
double timed(const std::function<void()>& work, Clock clock, int runs = 1)
{
    const double start = seconds(clock);
    for (int i = 0; i < runs; ++i)
        work();
    return (seconds(clock) - start) / runs;
}

double median(std::vector<double> samples)
{
    const auto middle = samples.begin() + std::ptrdiff_t(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    if (samples.size() % 2 != 0)
        return *middle;
    // With an even count, nth_element leaves the lower half in front, so its largest is the other
    // middle value: 4, 1, 3, 2 gives (3 + 2) / 2 = 2.5.
    return (*middle + *std::max_element(samples.begin(), middle)) / 2;
}

} // namespace

void interleave(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer,
    Clock clock, int peerRuns)
{
    peer();
    ours();
    std::vector<double> oursTimes;
    std::vector<double> peerTimes;
    for (auto _ : state) {
        const bool peerFirst = peerTimes.size() % 2 == 0;
        if (peerFirst)
            peerTimes.push_back(timed(peer, clock, peerRuns));
        oursTimes.push_back(timed(ours, clock));
        if (!peerFirst)
            peerTimes.push_back(timed(peer, clock, peerRuns));
        state.SetIterationTime(oursTimes.back() + peerTimes.back() * peerRuns);
    }
    // Work that reports an error in the untimed runs leaves no rounds, and median() needs at least
    // one sample.
    if (oursTimes.empty())
        return;
    state.counters["ours_ms"] = median(oursTimes) * 1e3;
    state.counters["peer_ms"] = median(peerTimes) * 1e3;
}

} // namespace benchsupport
