// Export of a trade list through the report library (cells read from the grid, written row by
// row, moved into place). To .xlsx with 100,000 and 1,000,000 rows (a sheet holds 1,048,576), against libxlsxwriter writing the same
// cells, prepared in memory beforehand, straight to a file in its constant-memory mode. To .xls,
// the default format, with 65,534 rows (all a sheet of that format holds below its two title
// rows), against reading those cells from the grid as the export does (the floor: the shared
// strings and the records may add twice as much). Each is timed in turns with its peer in one
// benchmark (see Interleaved.h). The ratios are printed at the end.

#include "bench/support/Interleaved.h"
#include "bench/support/WidgetBenchmarks.h"
#include "installation/zaZovudo/ExcelExport.h"
#include "installation/zaZovudo/ReportTable.h"
#include "platform/ado/RowStore.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "tests/support/FieldDefs.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int XlsxRows = 100'000;
constexpr int XlsxRowsLarge = 1'000'000;
constexpr int XlsRows = 65'536 - 2; // a sheet's rows less the title and the column titles

ado::RecordsetPtr makeTrades(int count)
{
    using testfields::field;
    auto rows = std::make_shared<ado::RowStore>(std::vector<ado::FieldDef>{field("l_tzlx", ado::adVarWChar),
        field("vc_isin", ado::adVarWChar), field("vc_jyds", ado::adVarWChar), testfields::numeric("en_sl", 2),
        testfields::numeric("cjje", 2), field("d_cjsj", ado::adDBTimeStamp)});
    rows->reserve(count);
    const QDateTime start(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC);
    for (int sn = 1; sn <= count; ++sn) {
        rows->beginRow();
        rows->setString(0, sn % 2 ? QStringLiteral("5") : QStringLiteral("0"));
        rows->setString(1, QStringLiteral("IB%1").arg(sn, 6, 10, QLatin1Char('0')));
        rows->setString(2, QStringLiteral("交易对手%1").arg(sn % 40));
        rows->setDecimal(3, ado::Decimal(std::int64_t(sn) * 10000, 2));
        rows->setDecimal(4, ado::Decimal(std::int64_t(sn) * 123457, 2));
        rows->setVariant(5, start.addSecs(sn * 37));
        rows->endRow();
    }
    return ado::Recordset::create(rows);
}

struct TradeGrid {
    explicit TradeGrid(int rows)
    {
        source.SetDataSet(&dataSet);
        dataSet.SetRecordset(makeTrades(rows));
        dataSet.FieldByName(QStringLiteral("en_sl"))->SetDisplayFormat(QStringLiteral("####,0.00"));
        dataSet.FieldByName(QStringLiteral("cjje"))->SetDisplayFormat(QStringLiteral("####,0.00"));
        grid.SetDataSource(&source);
        const char* fields[] = {"l_tzlx", "vc_isin", "vc_jyds", "en_sl", "cjje", "d_cjsj"};
        for (const char* name : fields) {
            grid::TColumnEh* column = grid.Columns().Add();
            column->SetFieldName(QString::fromLatin1(name));
        }
        grid.Columns().Items(0)->KeyList().Assign({QStringLiteral("0"), QStringLiteral("5")});
        grid.Columns().Items(0)->PickList().Assign({QStringLiteral("交易性金融资产"), QStringLiteral("交易性金融负债")});
    }

    data::TADODataSet dataSet;
    data::TDataSource source;
    grid::TDBGridEh grid;
};

// Made in main, after the application and gone before it.
std::map<int, std::unique_ptr<TradeGrid>> grids;

TradeGrid& tradeGrid(int rows)
{
    return *grids.at(rows);
}

// The same cells, ready to write: texts in UTF-8, numbers and date serials.
struct PreparedCells {
    std::vector<std::string> titles;
    std::vector<std::array<std::string, 3>> texts;
    std::vector<std::array<double, 3>> numbers;
};

const PreparedCells& preparedCells(int rows)
{
    static std::map<int, PreparedCells> made;
    auto found = made.find(rows);
    if (found != made.end())
        return found->second;
    const PreparedCells cells = [rows] {
        PreparedCells out;
        const reports::ReportTable table(tradeGrid(rows).grid);
        for (const reports::ReportColumn& c : table.columns())
            out.titles.push_back(c.title.toStdString());
        for (int r = 0; r < table.rowCount(); ++r) {
            out.texts.push_back({table.cell(r, 0).text.toStdString(), table.cell(r, 1).text.toStdString(),
                table.cell(r, 2).text.toStdString()});
            out.numbers.push_back({table.cell(r, 3).value, table.cell(r, 4).value, table.cell(r, 5).value});
        }
        return out;
    }();
    return made.emplace(rows, cells).first->second;
}

void writeReport(TradeGrid& g, const QString& file)
{
    const reports::ReportTable table(g.grid);
    reports::ExcelExport::write(table, QStringLiteral("银行间交易"), file);
}

// The cells of the export read from the grid, workbook values as the writers take them.
void readEveryCell(TradeGrid& g)
{
    const reports::ReportTable table(g.grid);
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < int(table.columns().size()); ++c)
            benchmark::DoNotOptimize(table.cell(r, c));
    }
}

bool writeDirect(const PreparedCells& cells, const QByteArray& file)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(file.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* money = workbook_add_format(workbook);
    format_set_num_format(money, "#,##0.00");
    lxw_format* when = workbook_add_format(workbook);
    format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
    worksheet_write_string(sheet, 0, 0, "银行间交易", nullptr);
    for (size_t c = 0; c < cells.titles.size(); ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c), cells.titles[c].c_str(), nullptr);
    for (size_t r = 0; r < cells.texts.size(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 2);
        for (int c = 0; c < 3; ++c)
            worksheet_write_string(sheet, row, lxw_col_t(c), cells.texts[r][size_t(c)].c_str(), nullptr);
        worksheet_write_number(sheet, row, 3, cells.numbers[r][0], money);
        worksheet_write_number(sheet, row, 4, cells.numbers[r][1], money);
        worksheet_write_number(sheet, row, 5, cells.numbers[r][2], when);
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// The report library's .xlsx against libxlsxwriter writing the same cells, timed in turns.
void BM_XlsxExport(benchmark::State& state)
{
    const int rows = int(state.range(0));
    TradeGrid& g = tradeGrid(rows);
    const PreparedCells& cells = preparedCells(rows);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("trades.xlsx"));
    const QByteArray direct = QFile::encodeName(dir.filePath(QStringLiteral("direct.xlsx")));
    benchsupport::interleave(
        state, [&] { writeReport(g, ours); },
        [&] {
            if (!writeDirect(cells, direct))
                state.SkipWithError("libxlsxwriter failed");
        },
        benchsupport::Clock::Process);
}

// The report library's .xls (the default format) against reading every cell it writes.
void BM_XlsExport(benchmark::State& state)
{
    TradeGrid& g = tradeGrid(int(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("trades.xls"));
    benchsupport::interleave(
        state, [&] { writeReport(g, file); }, [&] { readEveryCell(g); }, benchsupport::Clock::Process);
}

BENCHMARK(BM_XlsxExport)->Arg(XlsxRows)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxExport)->Arg(XlsxRowsLarge)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsExport)->Arg(XlsRows)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::WidgetBenchmarks benchmarks(argc, argv);
    for (const int rows : {XlsxRows, XlsxRowsLarge, XlsRows}) {
        grids.emplace(rows, std::make_unique<TradeGrid>(rows));
    }
    for (const int rows : {XlsxRows, XlsxRowsLarge})
        preparedCells(rows); // the peer's cells are made before timing
    const int exitCode = benchmarks.run([](benchsupport::RatioReporter& reporter) {
        reporter.checkInterleaved(".xlsx export of 100,000 rows: report library / libxlsxwriter direct", "BM_XlsxExport/100000", 1.5);
        reporter.checkInterleaved(".xlsx export of 1,000,000 rows: report library / libxlsxwriter direct", "BM_XlsxExport/1000000", 1.5);
        reporter.checkInterleaved(".xls export of 65,534 rows: report library / reading every cell", "BM_XlsExport/65534", 3.0);
    });
    grids.clear();
    return exitCode;
}
