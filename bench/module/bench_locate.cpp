// The code locate bar at scale: a shown list of 100,000 and of 1,000,000 trades, and the user typing a market code
// whose every prefix first matches near the end of the list, one search per keystroke.
//
// Locate: the bar's search for each keystroke (filtering off, a read-only clone, the recordset's
// find with the LIKE condition, the move by bookmark, the grid following and repainting) against
// a plain loop over the column's texts for each keystroke, comparing the prefix with the
// recordset's ASCII case rule, the two timed in turns. The search may cost at most 3 times as much. The ratio is
// printed at the end.

#include "bench/support/AsciiRule.h"
#include "bench/support/Interleaved.h"
#include "bench/support/WidgetBenchmarks.h"
#include "module/CodeLocator.h"

#include "platform/ado/RowStore.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "tests/support/FieldDefs.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>
#include <memory>
#include <string>

namespace {

// Typed one key at a time; only the last ten rows of the list begin with any of its prefixes.
const QString Typed = QStringLiteral("ZQ24031");

int firstMatch(int rows)
{
    return rows - 10;
}

ado::RowStorePtr makeTrades(int rows)
{
    const int FirstMatch = firstMatch(rows);
    ado::FieldDef isin = testfields::field("vc_isin", ado::adVarWChar);
    isin.definedSize = 20;
    auto store = std::make_shared<ado::RowStore>(std::vector<ado::FieldDef>{testfields::field("sn", ado::adInteger), isin});
    store->reserve(rows);
    const char* const prefixes[] = {"IB", "SH", "SS", "10", "ib", "AR"};
    for (int r = 0; r < rows; ++r) {
        store->beginRow();
        store->setInteger(0, r + 1);
        const QString code = r >= FirstMatch
            ? QStringLiteral("zq24031%1").arg(r % 10)
            : QStringLiteral("%1%2").arg(QLatin1String(prefixes[r % 6])).arg(r * 7919 % 1000000, 6, 10, QLatin1Char('0'));
        store->setString(1, code);
        store->endRow();
    }
    return store;
}

const ado::RowStorePtr& trades(int rows)
{
    static std::map<int, ado::RowStorePtr> made;
    auto found = made.find(rows);
    if (found == made.end())
        found = made.emplace(rows, makeTrades(rows)).first;
    return found->second;
}

struct ShownList {
    explicit ShownList(int rows)
    {
        dataSet.SetRecordset(ado::Recordset::create(trades(rows)));
        source.SetDataSet(&dataSet);
        grid.SetDataSource(&source);
        grid.resize(800, 600);
        grid.show();
        QApplication::processEvents();
    }

    data::TADODataSet dataSet;
    data::TDataSource source;
    grid::TDBGridEh grid;
};

// The bar's search for each keystroke, in turns with the plain loop over the column's texts.
// The grid follows on the benchmark's thread, but repaints may hand work to Qt's threads.
void BM_LocatePerKeystroke(benchmark::State& state)
{
    const int count = int(state.range(0));
    ShownList list(count);
    const ado::RowStore& rows = *trades(count);
    const std::string typedText = benchsupport::foldedAscii(Typed.toStdString());
    int found = -1;
    benchsupport::interleave(
        state,
        [&] {
            list.dataSet.SetRecNo(1);
            for (qsizetype typed = 1; typed <= Typed.size(); ++typed)
                ApplyCodePos(list.dataSet, &list.grid, Typed.left(typed), TCodePosMode::Locate);
        },
        [&] {
            for (size_t typed = 1; typed <= typedText.size(); ++typed) {
                const std::string_view prefix = std::string_view(typedText).substr(0, typed);
                found = -1;
                for (int r = 0; r < rows.rowCount(); ++r) {
                    if (!rows.isNull(r, 1) && benchsupport::startsWithNoCase(rows.utf8(r, 1), prefix)) {
                        found = r;
                        break;
                    }
                }
                benchmark::DoNotOptimize(found);
            }
        },
        benchsupport::Clock::Process);
    if (list.dataSet.RecNo() != firstMatch(count) + 1)
        state.SkipWithError("the search did not reach the first matching trade");
    else if (found != firstMatch(count))
        state.SkipWithError("the loop did not reach the first matching trade");
}
BENCHMARK(BM_LocatePerKeystroke)->Arg(100000)->Iterations(61)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocatePerKeystroke)->Arg(1000000)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::WidgetBenchmarks benchmarks(argc, argv);
    return benchmarks.run([](benchsupport::RatioReporter& reporter) {
        reporter.checkInterleaved("locate per keystroke over 100,000 trades / prefix loop", "BM_LocatePerKeystroke/100000", 3.0);
        reporter.checkInterleaved("locate per keystroke over 1,000,000 trades / prefix loop", "BM_LocatePerKeystroke/1000000", 3.0);
    });
}
