#include "bench/support/RatioReporter.h"

#include <cstdio>

namespace benchsupport {

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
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

void printRatio(const RatioReporter& reporter, const char* what, const std::string& ours, const std::string& peer,
    double limit)
{
    if (const auto value = reporter.ratio(ours, peer))
        std::printf("ratio %s: %.2f (limit %.2f)\n", what, *value, limit);
}

void printRatio(const RatioReporter& reporter, const char* what, const std::string& ours, const std::string& peer,
    const char* expected)
{
    if (const auto value = reporter.ratio(ours, peer))
        std::printf("ratio %s: %.2f (%s)\n", what, *value, expected);
}

} // namespace benchsupport
