// Scrolling and repainting a grid of 100,000 and of 1,000,000 trades against one of 100: the view
// asks only for the cells it shows, so a repaint costs the same whatever the row count. The
// ratios are printed at the end.

#include "bench/support/WidgetBenchmarks.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "tests/support/FieldDefs.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QScrollBar>

#include <cstdio>
#include <memory>

namespace {

ado::RecordsetPtr makeTrades(int count)
{
    using testfields::field;
    auto rows = std::make_shared<ado::RowStore>(std::vector<ado::FieldDef>{field("sn", ado::adInteger),
        field("vc_isin", ado::adVarWChar), testfields::numeric("cjje", 2), field("l_tzlx", ado::adVarWChar),
        field("vc_bz", ado::adVarWChar)});
    rows->reserve(count);
    for (int sn = 1; sn <= count; ++sn) {
        rows->beginRow();
        rows->setInteger(0, sn);
        rows->setString(1, QStringLiteral("IB%1").arg(sn % 9000, 6, 10, QLatin1Char('0')));
        rows->setDecimal(2, ado::Decimal(std::int64_t(sn) * 123457, 2));
        rows->setString(3, sn % 2 ? QStringLiteral("5") : QStringLiteral("0"));
        rows->setString(4, QStringLiteral("备注 %1").arg(sn));
        rows->endRow();
    }
    return ado::Recordset::create(rows);
}

// A shown grid set up as the trade list is: a check-box column, coded columns with value lists,
// formatted amounts, a cell-parameters handler that colours rows.
struct ShownGrid {
    explicit ShownGrid(int rows)
    {
        source.SetDataSet(&dataSet);
        dataSet.SetRecordset(makeTrades(rows));
        dataSet.FieldByName("cjje")->SetDisplayFormat("####,0.00");
        grid::TColumnEh* select = grid.Columns().Add();
        select->SetFieldName("_Select");
        select->SetCheckboxes(true);
        select->SetWidth(30);
        for (const char* name : {"sn", "vc_isin", "cjje", "l_tzlx", "vc_bz"}) {
            grid::TColumnEh* column = grid.Columns().Add();
            column->SetFieldName(QString::fromLatin1(name));
            column->SetWidth(120);
        }
        grid.Columns()[4]->KeyList().Assign({"0", "5"});
        grid.Columns()[4]->PickList().Assign({"交易性金融资产", "交易性金融负债"});
        grid.OnGetCellParams.set([](grid::TColumnEh*, grid::TColCellParamsEh& params) {
            if (params.RecNo % 2 == 0)
                params.Background = QColor(245, 255, 240);
        });
        grid.SetFrozenCols(1);
        grid.SetDataSource(&source);
        grid.resize(800, 600);
        grid.show();
        image = benchsupport::windowImage(grid.size());
    }

    data::TADODataSet dataSet;
    data::TDataSource source;
    grid::TDBGridEh grid;
    QImage image;
};

void BM_ScrollAndRepaint(benchmark::State& state)
{
    ShownGrid shown(int(state.range(0)));
    QScrollBar* bar = shown.grid.verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    // Glyph and pixmap caches are filled before timing, so that the first size measured pays no more.
    for (int i = 0; i < 5; ++i) {
        bar->setValue(i * page % (bar->maximum() + 1));
        shown.grid.render(&shown.image);
    }
    int top = 0;
    for (auto _ : state) {
        top = top + page > bar->maximum() ? 0 : top + page;
        bar->setValue(top);
        shown.grid.render(&shown.image);
    }
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_ScrollAndRepaint)->Arg(100)->Arg(100000)->Arg(1000000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::WidgetBenchmarks benchmarks(argc, argv);
    return benchmarks.run([](benchsupport::RatioReporter& reporter) {
        reporter.check("scroll+repaint 100,000 rows / 100 rows", "BM_ScrollAndRepaint/100000", "BM_ScrollAndRepaint/100", 3.0);
        reporter.check("scroll+repaint 1,000,000 rows / 100 rows", "BM_ScrollAndRepaint/1000000", "BM_ScrollAndRepaint/100", 3.0);
    });
}
