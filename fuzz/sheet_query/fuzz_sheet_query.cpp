// Arbitrary text as a workbook query: only ReadError may come out, and a query that parses names
// a range inside a sheet of the old format, corners in order.

#include "installation/workbook/ReadError.h"
#include "installation/workbook/WorkbookQuery.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    workbook::SheetQuery query;
    try {
        query = workbook::parseSheetQuery(text);
    } catch (const workbook::ReadError&) {
        return 0;
    }
    const workbook::CellRange& r = query.range;
    if (r.firstRow < 0 || r.firstRow > r.lastRow || r.lastRow > 65535 || r.firstCol < 0 || r.firstCol > r.lastCol
        || r.lastCol > 255) {
        std::fprintf(stderr, "range out of bounds: %d,%d to %d,%d\n", r.firstRow, r.firstCol, r.lastRow, r.lastCol);
        std::abort();
    }
    return 0;
}
