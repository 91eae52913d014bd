#pragma once
// Ours and its peer timed in turns inside one benchmark, so that both meet the same moments of a
// shared machine's load, the same warm caches and the same allocator state: timed one after the
// other in separate benchmarks, the second can meet a busier machine than the first.
//
// Each iteration is a round that runs both, each timed on its own by the clock given; which one
// goes first alternates from round to round. Both run once, untimed, before the first round. The
// medians of the rounds are reported as the run's counters "ours_ms" and "peer_ms", which
// RatioReporter::checkInterleaved compares. The run's own time is that of the timed rounds.

#include <benchmark/benchmark.h>

#include <functional>

namespace benchsupport {

enum class Clock {
    Thread, // CPU time: the work runs on the benchmark's thread
    Process, // CPU time of the whole process: the work hands parts to other threads (painting)
    Wall, // the work waits for another process (a database server)
};

// Registered with ->UseManualTime() (the run's time is then the rounds') and a fixed count of
// rounds, ->Iterations(N). A peer much smaller than ours runs `peerRuns` times in each round,
// timed together so that reading the clock stays a small part of its time; its time is a run's.
void interleave(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer,
    Clock clock = Clock::Thread, int peerRuns = 1);

} // namespace benchsupport
