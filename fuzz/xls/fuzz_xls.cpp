// Arbitrary bytes as an .xls workbook: the compound file, the record stream and the cells of
// the first sheet, then the rows the import reads. Only ReadError may come out; cells lie
// within the range, in order, their texts within the sheet's data.

#include "installation/workbook/CellText.h"
#include "installation/workbook/ReadError.h"
#include "installation/workbook/XlsCells.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A value in the range's far corner makes rows of nulls across the whole grid: bounded (about
// 85 MB and a fraction of a second in a release build), but far beyond the fuzzer's timeout
// under the sanitizers, so larger grids stop at the cells.
constexpr long long MaxGridCells = 1000000;

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

long long gridCells(const workbook::SheetCells& sheet)
{
    int rows = 0;
    int cols = 0;
    for (const workbook::XlsCell& cell : sheet.cells) {
        rows = std::max(rows, cell.row + 1);
        cols = std::max(cols, cell.col + 1);
    }
    return static_cast<long long>(rows) * cols;
}

void check(const workbook::SheetCells& sheet, const workbook::CellRange& range)
{
    const char* begin = sheet.data.constData();
    const char* end = begin + sheet.data.size();
    const workbook::XlsCell* previous = nullptr;
    for (const workbook::XlsCell& cell : sheet.cells) {
        if (cell.row < 0 || cell.col < 0 || cell.row > range.lastRow - range.firstRow || cell.col > range.lastCol - range.firstCol)
            broken("cell outside the range");
        if (previous != nullptr && (cell.row < previous->row || (cell.row == previous->row && cell.col <= previous->col)))
            broken("cells out of order");
        const bool hasText = cell.kind == workbook::xlscells::Text || cell.kind == workbook::xlscells::Error;
        if (hasText && (cell.text < begin || cell.text + cell.length > end))
            broken("text outside the sheet's data");
        previous = &cell;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const workbook::CellRange& range : {workbook::CellRange{}, workbook::CellRange{1, 0, 65534, 254}}) {
        try {
            const workbook::SheetCells sheet = workbook::readXlsCells(file, QStringLiteral("fuzz.xls"), {QString(), range}, nullptr);
            check(sheet, range);
            if (gridCells(sheet) <= MaxGridCells)
                workbook::sheetRows(sheet, range, QStringLiteral("fuzz.xls"));
        } catch (const workbook::ReadError&) {
        }
    }
    return 0;
}
