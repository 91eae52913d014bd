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
    for (const char* part : {"/process_time", "/real_time"}) {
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

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred) {
            m_errors.insert(plain(run.benchmark_name()));
            m_errors.insert(plain(run.run_name.str()));
            m_failed = true;
            continue;
        }
        if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
            m_times[plain(run.benchmark_name())] = run.GetAdjustedCPUTime();
        else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            m_times[plain(run.run_name.str())] = run.GetAdjustedCPUTime();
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

void RatioReporter::checkValue(const std::string& name, double value, double limit)
{
    std::printf("ratio %s: %.2f (limit %.2f)\n", name.c_str(), value, limit);
    std::fflush(stdout);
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
    checkRatios(reporter);
    benchmark::Shutdown();
    return reporter.exitCode();
}

} // namespace benchsupport
