// The parameter text of a split of 10,000 and 1,000,000 ticked trades against one of 100: the
// text is written once into a reserved string, so its cost grows with the trade count and no
// faster. Each pair is timed in turns. The ratios are printed at the end (linear: 100 at each
// step).

#include "split/daVuviZarevovaSplit.h"

#include "bench/support/Interleaved.h"
#include "bench/support/RatioReporter.h"
#include "host/Vnobjutils.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void tick(TVariantList& ids, int count)
{
    for (int i = 0; i < count; ++i)
        ids.Add(100000 + i);
}

// The text for the first count of trades in turns with the text for the second; the second runs
// as many times a round as the third number says, where once would be too short for the clock.
void BM_SplitParamTextGrowth(benchmark::State& state)
{
    TVariantList many;
    tick(many, int(state.range(0)));
    TVariantList few;
    tick(few, int(state.range(1)));
    const TSplitChoice choice{QStringLiteral("90"), 5, QStringLiteral("103")};
    const QString day = QStringLiteral("2024-03-15");
    const auto text = [&](const TVariantList& ids) {
        QString written = SplitParamText(choice, day, 3, ids);
        benchmark::DoNotOptimize(written);
    };
    benchsupport::interleave(
        state, [&] { text(many); }, [&] { text(few); }, benchsupport::Clock::Thread, int(state.range(2)));
}
BENCHMARK(BM_SplitParamTextGrowth)->Args({10000, 100, 100})->Iterations(201)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitParamTextGrowth)->Args({1000000, 10000, 1})->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::keepFreedMemory();
    benchmark::Initialize(&argc, argv);
    return benchsupport::runAndCheckRatios([&](benchsupport::RatioReporter& reporter) {
        // Linear growth is 100 times at each step.
        reporter.checkInterleaved("split text 10,000 trades / 100 trades", "BM_SplitParamTextGrowth/10000/100/100", 150);
        reporter.checkInterleaved("split text 1,000,000 trades / 10,000 trades", "BM_SplitParamTextGrowth/1000000/10000/1", 150);
    });
}
