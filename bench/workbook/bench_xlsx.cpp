// The import of a 100,000-row .xlsx workbook (six columns, as libxlsxwriter writes it) against
// a raw read of the same cells in the same run: the sheet and its shared strings inflated with
// libzip and parsed by pugixml into a document, each cell's attributes and value looked at once,
// nothing converted. The import adds the relationships, the styles, the typing of each cell, the
// rows, the recordset and the items for the host; the target is at most 1.5 times the raw read.
// Both are timed in turns in one benchmark: run apart, they met different moments of a shared
// machine's load (1.03 to 1.48 in runs of the same code).

#include "bench/workbook/WorkbookBench.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int TradeRows = 100000;
QString workbookPath;

void writeTrades(const QString& path)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "拆分");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* headings[] = {"日期", "成交编号", "投资类型", "账套", "mbb", "持仓分类"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headings[c], nullptr);
    const int positions[] = {0, 103, 203};
    for (int r = 1; r <= TradeRows; ++r) {
        const lxw_row_t row = lxw_row_t(r);
        worksheet_write_number(sheet, row, 0, 45293 + r % 250, date);
        worksheet_write_string(sheet, row, 1, ("YH" + std::to_string(202401020000LL + r)).c_str(), nullptr);
        worksheet_write_number(sheet, row, 2, r % 2 == 0 ? 0 : 5, nullptr);
        worksheet_write_number(sheet, row, 3, 1000 + r % 40, nullptr);
        worksheet_write_string(sheet, row, 4, ("银行间" + std::to_string(r % 5)).c_str(), nullptr);
        worksheet_write_number(sheet, row, 5, positions[r % 3], nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

std::string inflate(zip_t* archive, const char* name)
{
    std::string bytes;
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (file == nullptr)
        return bytes;
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(n));
    zip_fclose(file);
    return bytes;
}

// Each cell's place, type, style and value looked at once, nothing converted. The run is
// marked failed when the workbook cannot be opened.
void readRawCells(benchmark::State& state)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(workbookPath).constData(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        state.SkipWithError("libzip cannot open the workbook");
        return;
    }
    const std::string strings = inflate(archive, "xl/sharedStrings.xml");
    const std::string sheet = inflate(archive, "xl/worksheets/sheet1.xml");
    zip_discard(archive);
    pugi::xml_document stringsDoc;
    pugi::xml_document sheetDoc;
    stringsDoc.load_buffer(strings.data(), strings.size());
    sheetDoc.load_buffer(sheet.data(), sheet.size());
    std::size_t touched = 0;
    for (const pugi::xml_node& row : sheetDoc.document_element().child("sheetData").children("row")) {
        for (const pugi::xml_node& cell : row.children("c")) {
            touched += std::strlen(cell.attribute("r").value()) + std::strlen(cell.attribute("t").value())
                + std::strlen(cell.attribute("s").value()) + std::strlen(cell.child_value("v"));
        }
    }
    benchmark::DoNotOptimize(touched);
}

void BM_XlsxImport(benchmark::State& state)
{
    benchsupport::importInTurnsWith(state, workbookPath, TradeRows, [&] { readRawCells(state); });
}
BENCHMARK(BM_XlsxImport)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::runOverWorkbook(argc, argv, workbookPath, QStringLiteral("trades.xlsx"), writeTrades,
        [](benchsupport::RatioReporter& reporter) {
            reporter.checkInterleaved("xlsx import / raw xlsx cells", "BM_XlsxImport", 1.5);
        });
}
