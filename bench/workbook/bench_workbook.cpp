// The import's read of a full workbook (65,534 trade rows of six columns) against FreeXL
// reading the same cells alone, in the same run. The reader adds the cell reader process, the
// pipe, the column typing and the recordset; the target is at most 1.5 times FreeXL's time.

#include "bench/support/RatioReporter.h"
#include "installation/workbook/WorkbookReader.h"
#include "platform/ado/Recordset.h"
#include "tests/support/Biff8TestWriter.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <freexl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int TradeRows = 65534;
QString workbookPath;

// Row 1 holds headings; the trades follow: date, trade number, investment type, account set,
// fifth value, position class.
void writeTrades(const QString& path)
{
    testsupport::Biff8TestWriter w;
    w.addSheet(QStringLiteral("拆分"));
    const char16_t* headings[] = { u"日期", u"成交编号", u"投资类型", u"账套", u"mbb", u"持仓分类" };
    for (int c = 0; c < 6; ++c)
        w.setText(0, c, QString::fromUtf16(headings[c]));
    const int positions[] = { 0, 103, 203 };
    for (int r = 1; r <= TradeRows; ++r) {
        w.setDate(r, 0, QDate(2024, 1, 2).addDays(r % 250));
        w.setText(r, 1, QStringLiteral("YH%1").arg(202401020000LL + r));
        w.setWholeNumber(r, 2, r % 2 == 0 ? 0 : 5);
        w.setWholeNumber(r, 3, 1000 + r % 40);
        w.setText(r, 4, QStringLiteral("银行间%1").arg(r % 5));
        w.setWholeNumber(r, 5, positions[r % 3]);
    }
    if (!w.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void BM_FreeXlCells(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(workbookPath);
    for (auto _ : state) {
        const void* xls = nullptr;
        if (freexl_open(path.constData(), &xls) != FREEXL_OK || xls == nullptr || freexl_select_active_worksheet(xls, 0) != FREEXL_OK) {
            state.SkipWithError("FreeXL cannot open the workbook");
            break;
        }
        size_t touched = 0;
        for (unsigned int r = 1; r <= TradeRows; ++r) {
            for (unsigned short c = 0; c < 6; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(xls, r, c, &v);
                touched += v.type >= FREEXL_CELL_TEXT ? std::strlen(v.value.text_value) : v.type;
            }
        }
        benchmark::DoNotOptimize(touched);
        freexl_close(xls);
    }
}
BENCHMARK(BM_FreeXlCells)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_ImportRead(benchmark::State& state)
{
    for (auto _ : state) {
        const auto result = workbook::WorkbookReader::read(QStringLiteral("select * from [$A2:IU65535]"), workbookPath);
        if (!result.ok()) {
            state.SkipWithError(result.error.toStdString().c_str());
            break;
        }
        const ado::RecordsetPtr recordset = ado::Recordset::create(result.rows);
        benchmark::DoNotOptimize(recordset->recordCount());
    }
}
BENCHMARK(BM_ImportRead)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    workbookPath = dir.filePath(QStringLiteral("trades.xls"));
    writeTrades(workbookPath);

    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians: one read takes seconds, and other work on the machine moves single runs.
    if (const auto ratio = reporter.ratio("BM_ImportRead/iterations:1/repeats:5_median", "BM_FreeXlCells/iterations:1/repeats:5_median"))
        std::printf("ratio import read / FreeXL cells alone: %.2f (at most 1.5 wanted)\n", *ratio);
    benchmark::Shutdown();
    return 0;
}
