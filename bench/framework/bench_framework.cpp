// The list frame's multi-selection at scale: select all over 100,000 rows against 1,000 rows
// (linear: at most 150 times) and over 1,000,000 against 100,000, and the highlight lookup of a
// painted cell with 100,000 and 1,000,000 ticked rows against 10 (the same cost), for plain
// integer keys and for wide decimal keys read through the recordset; each pair timed in turns.
// The ratios are printed at the end.

#include "bench/support/Interleaved.h"
#include "bench/support/WidgetBenchmarks.h"
#include "framework/Base_ListFrame.h"
#include "host/Vnobjutils.h"
#include "platform/ado/RowStore.h"
#include "tests/support/FieldDefs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// sn: integer key; k: a numeric key of six decimals (read from the recordset); code; amount.
ado::RecordsetPtr makeRows(int count)
{
    auto store = std::make_shared<ado::RowStore>(std::vector<ado::FieldDef>{testfields::field("sn", ado::adInteger),
        testfields::numeric("k", 6), testfields::field("code", ado::adVarWChar), testfields::numeric("amount", 2)});
    store->reserve(count);
    for (int sn = 1; sn <= count; ++sn) {
        store->beginRow();
        store->setInteger(0, sn);
        store->setDecimal(1, ado::Decimal(std::int64_t(sn) * 1000001, 6));
        store->setString(2, QStringLiteral("IB%1").arg(sn, 6, 10, QLatin1Char('0')));
        store->setDecimal(3, ado::Decimal(std::int64_t(sn) * 12345, 2));
        store->endRow();
    }
    return ado::Recordset::create(store);
}

struct ShownFrame {
    ShownFrame(int rows, const char* key)
    {
        recordset = makeRows(rows);
        frame.OnRefresh.set([this](data::TDataSet*& dataSet) {
            dataSet = &adoData;
            adoData.SetRecordset(recordset);
        });
        frame.SetLookField(QString::fromLatin1(key));
        frame.SetMultiSelect(true);
        for (const char* field : {"sn", "code", "amount"})
            frame.SetColumnSpec(frame.FindColumn(QString::fromLatin1(field), true), "width=100");
        frame.resize(800, 600);
        frame.show();
        frame.RefreshList();
        select = frame.FindColumn("_Select", false);
    }
    // Ticks the first n rows.
    void tick(int n)
    {
        TVariantList& list = *frame.SelectList();
        list.Clear();
        for (int recNo = 1; recNo <= n; ++recNo) {
            data::TDataSet::ActiveRecordScope row(&adoData, recNo);
            list.Add(frame.GetNodeID());
        }
    }

    ado::RecordsetPtr recordset;
    data::TADODataSet adoData;
    TBaseListFrame frame;
    grid::TColumnEh* select = nullptr;
};

void selectAll(ShownFrame& shown)
{
    shown.frame.SelectList()->Clear();
    shown.frame.GridTitleClick(shown.select);
    benchmark::DoNotOptimize(shown.frame.SelectList()->Count());
}

// Select all over the first size's rows in turns with the second's; the second runs as many
// times a round as the third number says, where once would be too short for the clock.
void BM_SelectAllGrowth(benchmark::State& state)
{
    ShownFrame large(int(state.range(0)), "sn");
    ShownFrame small(int(state.range(1)), "sn");
    benchsupport::interleave(
        state, [&] { selectAll(large); }, [&] { selectAll(small); }, benchsupport::Clock::Process,
        int(state.range(2)));
}
BENCHMARK(BM_SelectAllGrowth)->Args({100000, 1000, 100})->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllGrowth)->Args({1000000, 100000, 1})->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

// One painted window: 40 rows of four cells, each asking whether its row is ticked, painted
// `Paints` times, so that a round is long enough for the clock.
constexpr int Paints = 50;

void paintLookups(ShownFrame& shown, grid::TColCellParamsEh& params)
{
    for (int paint = 0; paint < Paints; ++paint) {
        for (int recNo = 50001; recNo <= 50040; ++recNo) {
            data::TDataSet::ActiveRecordScope row(&shown.adoData, recNo);
            params.RecNo = recNo;
            for (int cell = 0; cell < 4; ++cell)
                shown.frame.DBGridEh1GetCellParams(shown.select, params);
        }
    }
    benchmark::DoNotOptimize(params.Background);
}

// A list with as many ticked rows as the argument (and at least 100,000 rows) in turns with a list
// of 100,000 rows and 10 ticked.
void highlightLookup(benchmark::State& state, const char* key)
{
    const int ticked = int(state.range(0));
    ShownFrame many(std::max(100000, ticked), key);
    many.tick(ticked);
    ShownFrame few(100000, key);
    few.tick(10);
    grid::TColCellParamsEh params;
    benchsupport::interleave(
        state, [&] { paintLookups(many, params); }, [&] { paintLookups(few, params); }, benchsupport::Clock::Process);
    state.counters["ticked"] = double(ticked);
}

void BM_HighlightLookup(benchmark::State& state)
{
    highlightLookup(state, "sn");
}
BENCHMARK(BM_HighlightLookup)->Arg(100000)->Arg(1000000)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HighlightLookupWideKey(benchmark::State& state)
{
    highlightLookup(state, "k");
}
BENCHMARK(BM_HighlightLookupWideKey)->Arg(100000)->Arg(1000000)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::WidgetBenchmarks benchmarks(argc, argv);
    return benchmarks.run([](benchsupport::RatioReporter& reporter) {
        // Linear growth is 100 times from 1,000 rows and 10 times from 100,000 (a thousand rows fit
        // the caches, a million do not: each step is compared with the one before); a lookup costs
        // the same whatever the ticks.
        reporter.checkInterleaved("select all 100,000 rows / 1,000 rows", "BM_SelectAllGrowth/100000/1000/100", 150);
        reporter.checkInterleaved("select all 1,000,000 rows / 100,000 rows", "BM_SelectAllGrowth/1000000/100000/1", 15);
        for (const char* ticked : {"100000", "1000000"}) {
            const std::string n = std::string("/") + ticked;
            const std::string many = ticked[1] == '0' && ticked[6] == '0' ? "1,000,000" : "100,000";
            reporter.checkInterleaved("highlight lookup " + many + " ticked / 10 ticked", "BM_HighlightLookup" + n, 2.0);
            reporter.checkInterleaved("highlight lookup, keys from the recordset, " + many + " ticked / 10 ticked",
                "BM_HighlightLookupWideKey" + n, 2.0);
        }
    });
}
