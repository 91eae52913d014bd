// The parameter text of a split of 10,000 and 1,000,000 ticked trades against one of 100: the
// text is written once into a reserved string, so its cost grows with the trade count and no
// faster. The ratios are printed at the end (linear: 100 at each step).

#include "split/daVuviZarevovaSplit.h"

#include "bench/support/RatioReporter.h"
#include "host/Vnobjutils.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void BM_SplitParamText(benchmark::State& state)
{
    const int count = int(state.range(0));
    TVariantList ids;
    for (int i = 0; i < count; ++i)
        ids.Add(100000 + i);
    const TSplitChoice choice{QStringLiteral("90"), 5, QStringLiteral("103")};
    const QString day = QStringLiteral("2024-03-15");
    for (auto _ : state) {
        QString text = SplitParamText(choice, day, 3, ids);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SplitParamText)->Arg(100)->Arg(10000)->Arg(1000000);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::keepFreedMemory();
    benchmark::Initialize(&argc, argv);
    return benchsupport::runAndCheckRatios([&](benchsupport::RatioReporter& reporter) {
        // Linear growth is 100 times at each step.
        reporter.check("split text 10,000 trades / 100 trades", "BM_SplitParamText/10000", "BM_SplitParamText/100", 150);
        reporter.check("split text 1,000,000 trades / 10,000 trades", "BM_SplitParamText/1000000", "BM_SplitParamText/10000", 150);
    });
}
