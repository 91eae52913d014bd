#pragma once
// The console report as usual, with each run's real time per iteration kept by name, so that a
// benchmark can print after the runs how its timing compares with a peer's or a lower bound's.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Runs that ended in an error are not kept. Single runs are kept under their full name,
    // aggregates under theirs ("…_median"); a median also under the name of its runs, so that a
    // benchmark repeated from the command line (on a machine shared with other work) is compared
    // by its median.
    void ReportRuns(const std::vector<Run>& runs) override;

    // ours / peer, when both ran and the peer took any time.
    std::optional<double> ratio(const std::string& ours, const std::string& peer) const;

private:
    std::map<std::string, double> m_times;
};

// "ratio <what>: <ours / peer> (limit <limit>)", or nothing when either did not run.
void printRatio(const RatioReporter& reporter, const char* what, const std::string& ours, const std::string& peer,
    double limit);
// The same with the expectation in words: "ratio <what>: <ours / peer> (<expected>)".
void printRatio(const RatioReporter& reporter, const char* what, const std::string& ours, const std::string& peer,
    const char* expected);

} // namespace benchsupport
