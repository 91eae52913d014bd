// The import of a full .xls workbook (65,534 trade rows of six columns: the file read, every
// cell made text, the recordset, the items for the host) against two raw reads of the same
// cells in the same run: FreeXL reading each cell (an independent peer), and the reader's own
// decode (the file read, the container and the record stream decoded into cells, each cell's
// value taken as its text; nothing kept), the raw read that the import must stay within 1.5
// times of: what the rows, the recordset and the items cost on top. The import and its own
// decode are timed in turns in one benchmark, so that both meet the same moments of a shared
// machine's load.

#include "bench/workbook/WorkbookBench.h"
#include "installation/workbook/CellText.h"
#include "installation/workbook/XlsCells.h"
#include "tests/support/Biff8TestWriter.h"

#include <QDate>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <freexl.h>

namespace {

constexpr int TradeRows = 65534;
QString workbookPath;

// Row 1 holds headings; the trades follow: date, trade number, investment type, account set,
// fifth value, position class.
void writeTrades(const QString& path)
{
    testsupport::Biff8TestWriter w;
    w.addSheet(QStringLiteral("拆分"));
    const char16_t* headings[] = {u"日期", u"成交编号", u"投资类型", u"账套", u"mbb", u"持仓分类"};
    for (int c = 0; c < 6; ++c)
        w.setText(0, c, QString::fromUtf16(headings[c]));
    const int positions[] = {0, 103, 203};
    for (int r = 1; r <= TradeRows; ++r) {
        w.setDate(r, 0, QDate(2024, 1, 2).addDays(r % 250));
        w.setText(r, 1, QStringLiteral("YH%1").arg(202401020000LL + r));
        w.setWholeNumber(r, 2, r % 2 == 0 ? 0 : 5);
        w.setWholeNumber(r, 3, 1000 + r % 40);
        w.setNumber(r, 4, r % 7 == 0 ? 99.99 : 100000000000000.0 + r);
        w.setWholeNumber(r, 5, positions[r % 3]);
    }
    if (!w.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The file read, its cells decoded and each one's value taken as its text, nothing kept. The
// run is marked failed when the workbook cannot be opened.
void decodeRawCells(benchmark::State& state)
{
    const workbook::SheetQuery query{QString(), {1, 0, 65534, 254}};
    QFile file(workbookPath);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot open the workbook");
        return;
    }
    const workbook::SheetCells cells = workbook::readXlsCells(file.readAll(), workbookPath, query, nullptr);
    size_t touched = 0;
    workbook::CellTextBuffer buffer;
    for (const workbook::XlsCell& cell : cells.cells)
        touched += workbook::cellText(cell, buffer).size();
    benchmark::DoNotOptimize(touched);
}

void BM_ImportAndOwnDecode(benchmark::State& state)
{
    benchsupport::importInTurnsWith(state, workbookPath, TradeRows, [&] { decodeRawCells(state); });
}
BENCHMARK(BM_ImportAndOwnDecode)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state)
{
    benchsupport::timeImport(state, workbookPath, TradeRows);
}
BENCHMARK(BM_Import)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_FreeXlCells)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::runOverWorkbook(argc, argv, workbookPath, QStringLiteral("trades.xls"), writeTrades,
        [](benchsupport::RatioReporter& reporter) {
            // Medians: other work on the machine moves single runs.
            reporter.check("xls import / FreeXL reading the same cells", "BM_Import/iterations:1",
                "BM_FreeXlCells/iterations:1", 1.5);
            reporter.checkInterleaved("xls import / own decode of the same cells (lower bound)", "BM_ImportAndOwnDecode", 1.5);
        });
}
