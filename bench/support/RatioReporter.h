#pragma once
// The console report as usual, with each run's CPU time per iteration kept by name, so that a
// benchmark can print after the runs how its timing compares with a peer's or a lower bound's.
// CPU time, because the machine is shared: wall time would measure the other work as well.
// Benchmarks whose work spreads over threads (painting) measure the whole process's CPU time.
// Every ratio is printed in one form, "ratio NAME: VALUE (limit LIMIT)", which `./dev bench`
// reads to fail a run in which any ratio passes its limit.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(); // coloured only on a terminal

    // Runs that ended in an error are remembered as failed, not timed. A single run is kept under
    // its name, a repeated benchmark (noisy on a shared machine) by its median under the name of
    // its runs; names leave out how a run was timed and repeated ("/process_time", "/repeats:3").
    void ReportRuns(const std::vector<Run>& runs) override;

    // ours / peer, when both ran and the peer took any time.
    std::optional<double> ratio(const std::string& ours, const std::string& peer) const;

    // Prints ours / peer against its limit. Nothing is printed when either was left out (a
    // --benchmark_filter) or failed; a failed run already fails the whole benchmark.
    void check(const std::string& name, const std::string& ours, const std::string& peer, double limit);
    // Prints ours / peer of a benchmark that timed both in turns (Interleaved.h), by the medians
    // of its rounds; nothing when it was left out, as for check(). The benchmark is named without
    // its count of rounds ("BM_Load/100000", not "BM_Load/100000/iterations:9").
    void checkInterleaved(const std::string& name, const std::string& benchmark, double limit);
    // A ratio measured outside the timed runs (memory, counts).
    void checkValue(const std::string& name, double value, double limit);

    // 0 when every ratio printed was within its limit and no run failed, else 1.
    int exitCode() const { return m_failed ? 1 : 0; }

private:
    struct Sides {
        double ours;
        double peer;
    };
    std::map<std::string, double> m_times;
    std::map<std::string, Sides> m_interleaved;
    std::set<std::string> m_errors;
    bool m_failed = false;
};

// Freed memory stays with the process (no trimming, no separate mappings for large blocks), so
// that code that allocates in every iteration and a peer that reuses its buffers pay alike for
// pages: neither hands memory back to the system to fault it in again. Called first in main.
void keepFreedMemory();

// Runs the benchmarks the command line asks for (after benchmark::Initialize), then
// `checkRatios` over their times; the process's exit code.
int runAndCheckRatios(const std::function<void(RatioReporter&)>& checkRatios);

} // namespace benchsupport
