// The cell reader process: FreeXL runs here, apart from the host, because it can crash or
// hang on damaged workbooks; the reader sees that as a failed read instead of losing the host.

#include "installation/workbook/XlsCellsProtocol.h"

#include <freexl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace workbook::xlscells;

class Output {
public:
    void u8(std::uint8_t v) { m_bytes.push_back(char(v)); }
    void u16(std::uint16_t v) { raw(&v, 2); }
    void u32(std::uint32_t v) { raw(&v, 4); }
    void i32(std::int32_t v) { raw(&v, 4); }
    void f64(double v) { raw(&v, 8); }
    void text(const char* s)
    {
        const std::uint32_t n = s == nullptr ? 0 : std::uint32_t(std::strlen(s));
        u32(n);
        m_bytes.append(s == nullptr ? "" : s, n);
    }
    void append(const Output& other) { m_bytes += other.m_bytes; }

    bool writeTo(std::FILE* file) const
    {
        return std::fwrite(Magic, 1, sizeof Magic, file) == sizeof Magic
            && std::fwrite(m_bytes.data(), 1, m_bytes.size(), file) == m_bytes.size() && std::fflush(file) == 0;
    }

private:
    // Little-endian hosts only, as the readers of this output.
    void raw(const void* p, size_t n) { m_bytes.append(static_cast<const char*>(p), n); }

    std::string m_bytes;
};

bool sameIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(x) != lower(y))
            return false;
    }
    return *a == *b;
}

int findSheet(const void* xls, const char* name)
{
    unsigned int count = 0;
    if (freexl_get_info(xls, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
        return -1;
    if (*name == '\0')
        return 0;
    int caseless = -2;
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char* sheet = nullptr;
        if (freexl_get_worksheet_name(xls, static_cast<unsigned short>(i), &sheet) != FREEXL_OK || sheet == nullptr)
            continue;
        if (std::strcmp(sheet, name) == 0)
            return int(i);
        if (caseless < 0 && sameIgnoringAsciiCase(sheet, name))
            caseless = int(i);
    }
    return caseless;
}

// False for an empty cell, which is not written.
bool cell(Output& out, std::uint32_t row, std::uint16_t col, const FreeXL_CellValue& v)
{
    if (v.type < FREEXL_CELL_INT || v.type > FREEXL_CELL_TIME)
        return false;
    out.u32(row);
    out.u16(col);
    switch (v.type) {
    case FREEXL_CELL_INT:
        out.u8(Whole);
        out.i32(v.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        out.u8(Number);
        out.f64(v.value.double_value);
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        out.u8(Text);
        out.text(v.value.text_value);
        break;
    case FREEXL_CELL_DATE:
        out.u8(Date);
        out.text(v.value.text_value);
        break;
    case FREEXL_CELL_DATETIME:
        out.u8(DateTime);
        out.text(v.value.text_value);
        break;
    default:
        out.u8(Time);
        out.text(v.value.text_value);
        break;
    }
    return true;
}

Output read(const char* path, const char* sheetName, const long range[4])
{
    Output out;
    const void* xls = nullptr;
    const int rc = freexl_open(path, &xls);
    struct Closer {
        const void*& xls;
        ~Closer()
        {
            if (xls != nullptr)
                freexl_close(xls);
        }
    } closer { xls };
    if (rc != FREEXL_OK) {
        out.u8(OpenFailed);
        out.i32(rc);
        return out;
    }
    // FreeXL reports some parse failures as success without a handle.
    if (xls == nullptr) {
        out.u8(NoHandle);
        return out;
    }
    // Some FreeXL versions answer a protected workbook with a number other than OBFUSCATED.
    unsigned int password = 0;
    if (freexl_get_info(xls, FREEXL_BIFF_PASSWORD, &password) != FREEXL_OK || password != FREEXL_BIFF_PLAIN) {
        out.u8(Protected);
        return out;
    }
    const int sheet = findSheet(xls, sheetName);
    if (sheet < 0) {
        out.u8(sheet == -1 ? NoSheets : NoSuchSheet);
        return out;
    }
    unsigned int sheetRows = 0;
    unsigned short sheetCols = 0;
    int src = freexl_select_active_worksheet(xls, static_cast<unsigned short>(sheet));
    if (src == FREEXL_OK)
        src = freexl_worksheet_dimensions(xls, &sheetRows, &sheetCols);
    if (src != FREEXL_OK) {
        out.u8(SheetFailed);
        out.i32(src);
        return out;
    }

    const long lastRow = std::min<long>(range[2], long(sheetRows) - 1);
    const long lastCol = std::min<long>(range[3], long(sheetCols) - 1);
    Output cells;
    std::uint32_t count = 0;
    for (long r = range[0]; r <= lastRow; ++r) {
        for (long c = range[1]; c <= lastCol; ++c) {
            FreeXL_CellValue v {};
            const int crc = freexl_get_cell_value(xls, unsigned(r), static_cast<unsigned short>(c), &v);
            if (crc != FREEXL_OK) {
                out.u8(CellFailed);
                out.u32(std::uint32_t(r));
                out.u16(std::uint16_t(c));
                out.i32(crc);
                return out;
            }
            if (cell(cells, std::uint32_t(r - range[0]), std::uint16_t(c - range[1]), v))
                ++count;
        }
    }
    out.u8(Ok);
    out.u16(std::uint16_t(sheet));
    out.u32(count);
    out.append(cells);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fputs("usage: xls-cells FILE SHEET FIRST-ROW FIRST-COLUMN LAST-ROW LAST-COLUMN\n", stderr);
        return 2;
    }
    long range[4];
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        range[i] = std::strtol(argv[3 + i], &end, 10);
        if (end == argv[3 + i] || *end != '\0' || range[i] < 0 || range[i] > 65535) {
            std::fputs("xls-cells: bad range\n", stderr);
            return 2;
        }
    }
    return read(argv[1], argv[2], range).writeTo(stdout) ? 0 : 1;
}
