/*
 * Collects times from finished runs under shortened names, then divides them pairwise and compares
 * the quotients with limits. ReportRuns() fills the maps while the benchmarks run, and the checks
 * look names up in them afterwards, so a check made earlier would find nothing. Failed runs and
 * exceeded limits meet in one flag, which becomes the exit code.
 */
#include "bench/support/RatioReporter.h"

#include <cstdio>
#include <limits>
#include <malloc.h>
#include <unistd.h>

namespace benchsupport {

RatioReporter::RatioReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
{
}

namespace {

// A run's name without the parts that say how it was timed and repeated: ratios name the benchmark.
std::string plain(std::string name)
{
    // The count of iterations stays in the name: "BM_Import/iterations:1/repeats:5" becomes
    // "BM_Import/iterations:1", which is what check() must be given.
    for (const char* part : {"/process_time", "/real_time", "/manual_time"}) {
        const std::size_t at = name.find(part);
        if (at != std::string::npos)
            name.erase(at, std::string(part).size());
    }
    const std::size_t repeats = name.find("/repeats:");
    if (repeats != std::string::npos) {
        const std::size_t end = name.find('/', repeats + 1);
        name.erase(repeats, end == std::string::npos ? std::string::npos : end - repeats);
    }
    return name;
}

// An interleaved benchmark's name also without its count of rounds ("/iterations:9").
std::string withoutRounds(std::string name)
{
    const std::size_t rounds = name.find("/iterations:");
    if (rounds != std::string::npos) {
        const std::size_t end = name.find('/', rounds + 1);
        name.erase(rounds, end == std::string::npos ? std::string::npos : end - rounds);
    }
    return name;
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred) {
            // Stored in each spelling a check may ask for: check() looks up names with their
            // rounds, checkInterleaved() without them.
            m_errors.insert(plain(run.benchmark_name()));
            m_errors.insert(plain(run.run_name.str()));
            m_errors.insert(withoutRounds(plain(run.benchmark_name())));
            m_failed = true;
            continue;
        }
        // The separate runs of a repeated benchmark are passed over, so only its median reaches
        // the maps. An aggregate's full name ends in "_median", hence run_name for it below.
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (!single && !median)
            continue;
        const std::string name = plain(single ? run.benchmark_name() : run.run_name.str());
        // This time is in the benchmark's own unit, so both sides of a ratio must be registered
        // with the same one: 2 ms over 2000 us would give 0.001 instead of 1.
        m_times[name] = run.GetAdjustedCPUTime();
        const auto ours = run.counters.find("ours_ms");
        const auto peer = run.counters.find("peer_ms");
        if (ours != run.counters.end() && peer != run.counters.end())
            m_interleaved[withoutRounds(name)] = Sides{ours->second.value, peer->second.value};
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> RatioReporter::ratio(const std::string& ours, const std::string& peer) const
{
    const auto a = m_times.find(ours);
    const auto b = m_times.find(peer);
    if (a == m_times.end() || b == m_times.end() || b->second <= 0)
        return std::nullopt;
    return a->second / b->second;
}

void RatioReporter::check(const std::string& name, const std::string& ours, const std::string& peer, double limit)
{
    if (const auto value = ratio(ours, peer)) {
        checkValue(name, *value, limit);
        return;
    }
    if (m_errors.count(ours) || m_errors.count(peer))
        std::fprintf(stderr, "ratio %s not measured: its benchmark failed\n", name.c_str());
}

void RatioReporter::checkInterleaved(const std::string& name, const std::string& benchmark, double limit)
{
    const auto found = m_interleaved.find(benchmark);
    if (found != m_interleaved.end() && found->second.peer > 0) {
        checkValue(name, found->second.ours / found->second.peer, limit);
        return;
    }
    if (m_errors.count(benchmark))
        std::fprintf(stderr, "ratio %s not measured: its benchmark failed\n", name.c_str());
}

void RatioReporter::checkValue(const std::string& name, double value, double limit)
{
    std::printf("ratio %s: %.2f (limit %.2f)\n", name.c_str(), value, limit);
    std::fflush(stdout);
    // Negated so that a NaN, which compares false with everything, fails as well.
    if (!(value <= limit))
        m_failed = true;
}

void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, std::numeric_limits<int>::max());
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

int runAndCheckRatios(const std::function<void(RatioReporter&)>& checkRatios)
{
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The checks can still mark the reporter as failed, so the exit code is read after them.
    checkRatios(reporter);
    benchmark::Shutdown();
    return reporter.exitCode();
}

} // namespace benchsupport
