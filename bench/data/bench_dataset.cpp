// Dataset speed for the grid, against peers measured in the same run at 100,000 and 1,000,000
// rows: a cell's stored value by record number over a sorted view against reading the store in
// the same order (the lower bound), a cell's display text with "####,0.00" against Qt's own
// grouped number text, each pair timed in turns, and Locate on a text key against a plain loop over the column with the
// same ASCII case rule. Locate is timed as a first call on a fresh dataset and as a call
// repeated on the same one, so that nothing built by an earlier call can flatter it. Each ratio
// is printed at the end with its limit.

#include "bench/support/AsciiRule.h"
#include "bench/support/Interleaved.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/TradeGenerator.h"

#include "platform/data/DataSet.h"

#include <benchmark/benchmark.h>

#include <QLocale>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int Sizes[] = {100000, 1000000};
constexpr int AmountField = 2;
const QString LastCode = QStringLiteral("ZZ999999");

const ado::RowStorePtr& store(int count)
{
    static std::map<int, ado::RowStorePtr> made;
    auto found = made.find(count);
    if (found == made.end()) {
        auto rows = tradeGenerator::trades(count);
        rows.back().code = LastCode; // the only match, so Locate and the loop both walk every row
        found = made.emplace(count, tradeGenerator::store(rows)).first;
    }
    return found->second;
}

struct SortedDataSet {
    data::TADODataSet ds;
    data::TField* amount = nullptr;
    explicit SortedDataSet(int count)
    {
        ds.SetRecordset(ado::Recordset::create(store(count)));
        ds.SetSort(QStringLiteral("en_cjje DESC"));
        amount = ds.Fields(AmountField);
        amount->SetDisplayFormat(QStringLiteral("####,0.00"));
    }
};

SortedDataSet& sorted(int count)
{
    static std::map<int, std::unique_ptr<SortedDataSet>> made;
    auto found = made.find(count);
    if (found == made.end())
        found = made.emplace(count, std::make_unique<SortedDataSet>(count)).first;
    return *found->second;
}

// The view's order of the store's rows, known beforehand, for the peers.
std::vector<int> viewOrder(int count)
{
    std::vector<int> order;
    for (int recNo = 1; recNo <= count; ++recNo)
        order.push_back(sorted(count).ds.Recordset()->rowAt(recNo));
    return order;
}

// Every cell of the amount by record number over the sorted view, in turns with the same cells
// read from the store in the view's order (the lower bound).
void BM_CellValue(benchmark::State& state)
{
    const int count = int(state.range(0));
    const data::TDataSet& ds = sorted(count).ds;
    const ado::RowStore& rows = *store(count);
    const std::vector<int> order = viewOrder(count);
    benchsupport::interleave(
        state,
        [&] {
            for (int recNo = 1; recNo <= count; ++recNo)
                benchmark::DoNotOptimize(ds.FieldValueAt(recNo, AmountField));
        },
        [&] {
            for (const int row : order)
                benchmark::DoNotOptimize(rows.value(row, AmountField));
        });
}

// Every cell's display text with "####,0.00", in turns with the same cells in the view's order
// as Qt's grouped number text.
void BM_DisplayText(benchmark::State& state)
{
    const int count = int(state.range(0));
    const data::TField* amount = sorted(count).amount;
    const ado::RowStore& rows = *store(count);
    const std::vector<int> order = viewOrder(count);
    const QLocale english(QLocale::English);
    benchsupport::interleave(
        state,
        [&] {
            for (int recNo = 1; recNo <= count; ++recNo)
                benchmark::DoNotOptimize(amount->DisplayTextAt(recNo));
        },
        [&] {
            for (const int row : order) {
                const QVariant v = rows.value(row, AmountField);
                benchmark::DoNotOptimize(
                    v.isNull() ? QString() : english.toString(v.value<ado::Decimal>().toDouble(), 'f', 2));
            }
        });
}

// The first Locate of a dataset opened for it, every iteration.
void BM_LocateFirstCall(benchmark::State& state)
{
    const ado::RowStorePtr& rows = store(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto ds = std::make_unique<data::TADODataSet>();
        ds->SetRecordset(ado::Recordset::create(rows));
        state.ResumeTiming();
        if (!ds->Locate(QStringLiteral("vc_isin"), LastCode.toLower(), data::loCaseInsensitive))
            state.SkipWithError("Locate did not find the last trade");
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
}

// Locate called again and again on one dataset.
void BM_LocateRepeated(benchmark::State& state)
{
    data::TADODataSet ds;
    ds.SetRecordset(ado::Recordset::create(store(int(state.range(0)))));
    for (auto _ : state) {
        ds.First();
        if (!ds.Locate(QStringLiteral("vc_isin"), LastCode.toLower(), data::loCaseInsensitive))
            state.SkipWithError("Locate did not find the last trade");
    }
}

void BM_LocateLoop(benchmark::State& state)
{
    const ado::RowStore& rows = *store(int(state.range(0)));
    const std::string key = benchsupport::foldedAscii(LastCode.toLower().toStdString());
    for (auto _ : state) {
        int found = -1;
        for (int row = 0; row < rows.rowCount() && found < 0; ++row) {
            if (!rows.isNull(row, 1) && benchsupport::equalsNoCase(rows.utf8(row, 1), key))
                found = row;
        }
        if (found != rows.rowCount() - 1)
            state.SkipWithError("the loop did not find the last trade");
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_CellValue)->Arg(Sizes[0])->Iterations(201)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellValue)->Arg(Sizes[1])->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayText)->Arg(Sizes[0])->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayText)->Arg(Sizes[1])->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateFirstCall)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_LocateRepeated)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_LocateLoop)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::keepFreedMemory();
    benchmark::Initialize(&argc, argv);
    return benchsupport::runAndCheckRatios([&](benchsupport::RatioReporter& reporter) {
        for (const int rows : Sizes) {
            const std::string n = "/" + std::to_string(rows);
            const std::string at = ", " + QLocale(QLocale::English).toString(rows).toStdString() + " rows";
            reporter.checkInterleaved("cell value / store read" + at, "BM_CellValue" + n, 1.5);
            reporter.checkInterleaved("display text / Qt number text" + at, "BM_DisplayText" + n, 2.0);
            reporter.check("locate, first call / plain loop" + at, "BM_LocateFirstCall" + n, "BM_LocateLoop" + n, 3.0);
            reporter.check("locate, repeated / plain loop" + at, "BM_LocateRepeated" + n, "BM_LocateLoop" + n, 3.0);
        }
    });
}
