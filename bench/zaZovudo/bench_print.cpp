// The print preview of a 100,000-row trade list: laying the pages out and painting the first
// one, against the lower bound of reading every cell's text once (which any printout that
// loses nothing must do to number its pages). Then the memory: the process's resident size
// after painting many pages against after the first, which stays flat when pages are painted
// as they are looked at and not kept.

#include "bench/support/Interleaved.h"
#include "bench/support/RatioReporter.h"
#include "installation/zaZovudo/PrintRenderer.h"
#include "installation/zaZovudo/ReportTable.h"
#include "platform/ado/RowStore.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "tests/support/FieldDefs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>

#include <cstdio>
#include <memory>

namespace {

constexpr int Rows = 100'000;
constexpr int Dpi = 1200; // a high-resolution printer's
constexpr int PagesLookedAt = 300;

// Builds the rows from the running number alone, so each run prints the same data. The numbers
// passed to the setters are positions in the field list below, so a field added or moved there has
// to be followed in the loop.
ado::RecordsetPtr makeTrades()
{
    using testfields::field;
    auto rows = std::make_shared<ado::RowStore>(std::vector<ado::FieldDef>{field("l_ztbh", ado::adVarWChar),
        field("l_tzlx", ado::adVarWChar), field("vc_isin", ado::adVarWChar), field("d_cjsj", ado::adDBTimeStamp),
        field("vc_cjbh", ado::adVarWChar), testfields::numeric("en_sl", 2), testfields::numeric("cjje", 2),
        field("vc_jyds", ado::adVarWChar), field("vc_bz", ado::adVarWChar)});
    rows->reserve(Rows);
    const QDateTime start(QDate(2026, 12, 24), QTime(9, 0), Qt::UTC);
    for (int sn = 1; sn <= Rows; ++sn) {
        rows->beginRow();
        // Gives "0", "1" or "2", the three keys TradeGrid puts in this column's key list, so each
        // value has a text to show.
        rows->setString(0, QString::number(sn % 3));
        rows->setString(1, sn % 2 ? QStringLiteral("5") : QStringLiteral("0"));
        rows->setString(2, QStringLiteral("IB%1").arg(sn % 9000, 6, 10, QLatin1Char('0')));
        // One second per row: the last row is 100,000 seconds (27 h 46 min 40 s) after the start
        // and falls on the next day at 12:46:40.
        rows->setVariant(3, start.addSecs(sn));
        rows->setString(4, QStringLiteral("CBT2026122400%1").arg(sn, 5, 10, QLatin1Char('0')));
        rows->setDecimal(5, ado::Decimal(std::int64_t(sn) * 10000, 2));
        // The cast comes before the multiplication because the product outgrows 32 bits: 100,000 *
        // 123,457 is 12,345,700,000.
        rows->setDecimal(6, ado::Decimal(std::int64_t(sn) * 123457, 2));
        rows->setString(7, QStringLiteral("交易对手%1号（银行间市场本币交易成员）").arg(sn % 40));
        rows->setString(8, sn % 10 ? QString() : QStringLiteral("已拆分"));
        rows->endRow();
    }
    return ado::Recordset::create(rows);
}

// A grid over the generated rows. The members are destroyed in reverse order, so the grid goes
// before its source and the source before the data set it points to.
struct TradeGrid {
    TradeGrid()
    {
        source.SetDataSet(&dataSet);
        dataSet.SetRecordset(makeTrades());
        dataSet.FieldByName(QStringLiteral("en_sl"))->SetDisplayFormat(QStringLiteral("####,0.00"));
        dataSet.FieldByName(QStringLiteral("cjje"))->SetDisplayFormat(QStringLiteral("####,0.00"));
        grid.SetDataSource(&source);
        // One column per field in field order, which makes column 0 l_ztbh and column 1 l_tzlx for
        // the lists set below.
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            grid.Columns().Add()->SetFieldName(dataSet.Fields(i)->FieldName());
        grid.Columns().Items(0)->KeyList().Assign({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
        grid.Columns().Items(0)->PickList().Assign(
            {QStringLiteral("稳健增利债券基金"), QStringLiteral("货币市场基金"), QStringLiteral("纯债一年定开")});
        grid.Columns().Items(1)->KeyList().Assign({QStringLiteral("0"), QStringLiteral("5")});
        grid.Columns().Items(1)->PickList().Assign({QStringLiteral("交易性金融资产"), QStringLiteral("交易性金融负债")});
    }

    data::TADODataSet dataSet;
    data::TDataSource source;
    grid::TDBGridEh grid;
};

// Set by main, which owns the grid; the benchmark functions receive nothing but their state and
// reach it here.
TradeGrid* theGrid = nullptr;

// The printable area in printer pixels: 297 x 210 mm less 10 mm on each side leaves 277 x 190 mm,
// roughly 13,100 by 9,000 at 1200 dpi.
QSizeF a4Landscape()
{
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    return layout.paintRectPixels(Dpi).size();
}

void paint(const reports::PrintRenderer& renderer, int page, QImage& screen)
{
    QPainter painter(&screen);
    // Both axes take the scale of the width, so the page keeps its proportions. On a 1000-pixel
    // image it is about 0.076, which makes the page some 686 pixels high, within the image's 700.
    painter.scale(screen.width() / a4Landscape().width(), screen.width() / a4Landscape().width());
    renderer.paintPage(painter, page);
}

// The preview's first page against reading every text, timed in turns (see Interleaved.h).
void BM_PreviewFirstPage(benchmark::State& state)
{
    // Built once outside both timed parts, so the cost of making the table counts for neither.
    const reports::ReportTable table(theGrid->grid);
    QImage screen(1000, 700, QImage::Format_RGB32);
    int pages = 0;
    benchsupport::interleave(
        state,
        [&] {
            // A new renderer in each turn, so the layout is paid for again and not carried over
            // from the turn before.
            reports::PrintRenderer renderer(table, {});
            renderer.layout(a4Landscape(), Dpi);
            paint(renderer, 0, screen);
            pages = renderer.pageCount();
        },
        [&] {
            // The sum gives DoNotOptimize something to hold on to; without it the compiler could
            // drop the reads.
            qsizetype length = 0;
            for (int r = 0; r < table.rowCount(); ++r)
                for (int c = 0; c < int(table.columns().size()); ++c)
                    length += table.text(r, c).size();
            benchmark::DoNotOptimize(length);
        },
        benchsupport::Clock::Process);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PreviewFirstPage)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// The second field of statm is the number of resident pages, counted here as 4096 bytes each:
// 25,600 pages give 100 MB. The result is 0 when the file cannot be read.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// Resident size after the first page, and after looking at many more.
void measureMemory()
{
    const reports::ReportTable table(theGrid->grid);
    reports::PrintRenderer renderer(table, {});
    renderer.layout(a4Landscape(), Dpi);
    QImage screen(1000, 700, QImage::Format_RGB32);
    paint(renderer, 0, screen);
    const double first = residentMegabytes();
    // Spreads the paints over the whole report. A report of fewer than 300 pages would give a step
    // of 0 and a loop that never ends, hence the lower bound of 1.
    const int step = std::max(1, renderer.pageCount() / PagesLookedAt);
    for (int page = 0; page < renderer.pageCount(); page += step)
        paint(renderer, page, screen);
    const double many = residentMegabytes();
    std::printf("preview of %d rows: %d pages; resident %.1f MB after the first page, %.1f MB after %d more\n", Rows,
        renderer.pageCount(), first, many, PagesLookedAt);
    // Zero means that the size could not be read, and it must not become a divisor.
    if (first > 0)
        std::printf("ratio preview memory after %d pages / after one: %.2f (limit 1.10)\n", PagesLookedAt, many / first);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks the platform plugin. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Made after the application, because widgets need one, and so destroyed before it.
    const auto grid = std::make_unique<TradeGrid>();
    theGrid = grid.get();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Reading is the floor; measuring and painting may add as much again.
    reporter.checkInterleaved("preview first page / reading every text", "BM_PreviewFirstPage", 2.0);
    measureMemory();
    benchmark::Shutdown();
    return reporter.exitCode();
}
