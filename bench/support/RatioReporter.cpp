#include "bench/support/RatioReporter.h"

#include <cstdio>
#include <unistd.h>

namespace benchsupport {

RatioReporter::RatioReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
{
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred) {
            m_errors.insert(run.benchmark_name());
            m_errors.insert(run.run_name.str());
            m_failed = true;
            continue;
        }
        if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        } else if (run.run_type == Run::RT_Aggregate) {
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (run.aggregate_name == "median")
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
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

} // namespace benchsupport
