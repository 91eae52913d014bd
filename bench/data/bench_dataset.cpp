// Dataset speed for the grid, against peers measured in the same run: a cell's stored value by
// record number over a sorted 100,000-row view against reading the store in the same order (the
// lower bound), a cell's display text with "####,0.00" against Qt's own grouped number text, and
// Locate on a text key against a plain loop over the column. Each ratio is printed at the end
// with its limit.

#include "bench/support/RatioReporter.h"
#include "bench/support/TradeGenerator.h"

#include "platform/data/DataSet.h"

#include <benchmark/benchmark.h>

#include <QLocale>

#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int AmountField = 2;
const QString LastCode = QStringLiteral("ZZ999999");

const ado::RowStorePtr& store()
{
    static const ado::RowStorePtr s = [] {
        auto rows = tradeGenerator::trades(Rows);
        rows.back().code = LastCode; // the only match, so Locate and the loop both walk every row
        return tradeGenerator::store(rows);
    }();
    return s;
}

struct SortedDataSet {
    data::TADODataSet ds;
    data::TField* amount = nullptr;
    SortedDataSet()
    {
        ds.SetRecordset(ado::Recordset::create(store()));
        ds.SetSort(QStringLiteral("en_cjje DESC"));
        amount = ds.Fields(AmountField);
        amount->SetDisplayFormat(QStringLiteral("####,0.00"));
    }
};

SortedDataSet& sorted()
{
    static SortedDataSet s;
    return s;
}

void BM_CellValueDataSet(benchmark::State& state)
{
    const data::TDataSet& ds = sorted().ds;
    for (auto _ : state) {
        for (int recNo = 1; recNo <= Rows; ++recNo)
            benchmark::DoNotOptimize(ds.FieldValueAt(recNo, AmountField));
    }
}
BENCHMARK(BM_CellValueDataSet)->Unit(benchmark::kMillisecond);

// The same cells read from the store in the view's order, known beforehand.
void BM_CellValueStore(benchmark::State& state)
{
    const ado::RowStore& rows = *store();
    std::vector<int> order;
    for (int recNo = 1; recNo <= Rows; ++recNo)
        order.push_back(sorted().ds.Recordset()->rowAt(recNo));
    for (auto _ : state) {
        for (const int row : order)
            benchmark::DoNotOptimize(rows.value(row, AmountField));
    }
}
BENCHMARK(BM_CellValueStore)->Unit(benchmark::kMillisecond);

void BM_DisplayTextDataSet(benchmark::State& state)
{
    const data::TField* amount = sorted().amount;
    for (auto _ : state) {
        for (int recNo = 1; recNo <= Rows; ++recNo)
            benchmark::DoNotOptimize(amount->DisplayTextAt(recNo));
    }
}
BENCHMARK(BM_DisplayTextDataSet)->Unit(benchmark::kMillisecond);

void BM_DisplayTextQt(benchmark::State& state)
{
    const ado::RowStore& rows = *store();
    const QLocale english(QLocale::English);
    for (auto _ : state) {
        for (int row = 0; row < Rows; ++row) {
            const QVariant v = rows.value(row, AmountField);
            benchmark::DoNotOptimize(v.isNull() ? QString() : english.toString(v.value<ado::Decimal>().toDouble(), 'f', 2));
        }
    }
}
BENCHMARK(BM_DisplayTextQt)->Unit(benchmark::kMillisecond);

void BM_LocateDataSet(benchmark::State& state)
{
    data::TADODataSet ds;
    ds.SetRecordset(ado::Recordset::create(store()));
    for (auto _ : state) {
        ds.First();
        benchmark::DoNotOptimize(ds.Locate(QStringLiteral("vc_isin"), LastCode, data::loCaseInsensitive));
    }
}
BENCHMARK(BM_LocateDataSet)->Unit(benchmark::kMillisecond);

void BM_LocateLoop(benchmark::State& state)
{
    const ado::RowStore& rows = *store();
    for (auto _ : state) {
        int found = -1;
        for (int row = 0; row < Rows && found < 0; ++row) {
            if (rows.stringView(row, 1).compare(LastCode, Qt::CaseInsensitive) == 0)
                found = row;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LocateLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchsupport::printRatio(reporter, "cell value / store read", "BM_CellValueDataSet", "BM_CellValueStore", 1.5);
    benchsupport::printRatio(reporter, "display text / Qt number text", "BM_DisplayTextDataSet", "BM_DisplayTextQt", 2.0);
    benchsupport::printRatio(reporter, "locate / plain loop", "BM_LocateDataSet", "BM_LocateLoop", 10.0);
    benchmark::Shutdown();
    return 0;
}
