/*
 * Writes the table to a workbook through libxlsxwriter after checking that it fits one worksheet.
 * XlsxWriter::write rejects too many rows or columns before it builds a Sheet, whose constructor
 * opens the workbook and whose write() sets the widths, then puts down title, header and data from
 * top to bottom and closes the workbook. Library errors become ReportError exceptions. A Sheet can
 * write once, because closing gives up the workbook pointer.
 */
#include "installation/zaZovudo/XlsxWriter.h"

#include "installation/zaZovudo/ReportError.h"
#include "installation/zaZovudo/ReportTable.h"

#include <QFile>
#include <QStringEncoder>

#include <xlsxwriter.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace reports {

namespace {

// Releases the workbook when an exception leaves before workbook_close; after that call there is
// nothing left to free, since write() has released the pointer.
struct WorkbookFree {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

std::uint8_t alignOf(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    if (alignment & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    return LXW_ALIGN_LEFT;
}

class Sheet {
public:
    Sheet(const ReportTable& table, const QString& path)
        : m_table(table)
    {
        lxw_workbook_options options{};
        // A row is flushed once a later one begins, so cells must be written in ascending row
        // order; going back to an earlier row would lose the cell.
        options.constant_memory = LXW_TRUE;
        m_workbook.reset(workbook_new_opt(QFile::encodeName(path).constData(), &options));
        if (!m_workbook)
            throw ReportError(QStringLiteral("无法创建Excel文件“%1”。").arg(path));
        m_sheet = workbook_add_worksheet(m_workbook.get(), nullptr);
        if (!m_sheet)
            throw ReportError(QStringLiteral("无法创建工作表。"));
    }

    void write(const QString& title)
    {
        const QList<ReportColumn>& columns = m_table.columns();
        for (int c = 0; c < columns.size(); ++c)
            check(worksheet_set_column_pixels(m_sheet, lxw_col_t(c), lxw_col_t(c), uint32_t(columns[c].width), nullptr));
        // Zero-based: with a title the header lands in row 1 and the data starts in row 2; without
        // one they move up to 0 and 1.
        lxw_row_t row = 0;
        if (!title.isEmpty()) {
            lxw_format* format = workbook_add_format(m_workbook.get());
            format_set_bold(format);
            format_set_font_size(format, 14);
            check(worksheet_write_string(m_sheet, row++, 0, utf8(title), format));
        }
        lxw_format* header = workbook_add_format(m_workbook.get());
        format_set_bold(header);
        format_set_align(header, LXW_ALIGN_CENTER);
        format_set_border(header, LXW_BORDER_THIN);
        for (int c = 0; c < columns.size(); ++c)
            check(worksheet_write_string(m_sheet, row, lxw_col_t(c), utf8(columns[c].title), header));
        ++row;
        // Each column's format per cell kind, made at its first use.
        std::vector<std::array<std::optional<lxw_format*>, 6>> formats(size_t(columns.size()));
        const int count = m_table.rowCount();
        for (int r = 0; r < count; ++r, ++row) {
            for (int c = 0; c < columns.size(); ++c) {
                const ReportCell cell = m_table.cell(r, c);
                if (cell.kind == CellKind::Blank)
                    continue;
                // The array's 6 places cover CellKind's values Blank to Time, used as indexes 0 to
                // 5, so a new kind needs a larger array. The optional tells a format not yet made
                // from one made as null, which means the default look.
                std::optional<lxw_format*>& made = formats[size_t(c)][size_t(cell.kind)];
                if (!made)
                    made = formatOf(columns[c], cell.kind);
                lxw_format* const format = *made;
                if (cell.kind == CellKind::Text) {
                    check(worksheet_write_string(m_sheet, row, lxw_col_t(c), utf8(cell.text), format));
                } else {
                    check(worksheet_write_number(m_sheet, row, lxw_col_t(c), cell.value, format));
                }
            }
        }
        // workbook_close frees the workbook even when it fails, so ownership is given up first;
        // otherwise the deleter would free it again.
        const lxw_error closed = workbook_close(m_workbook.release());
        if (closed != LXW_NO_ERROR)
            throw ReportError(QStringLiteral("写入Excel文件失败：%1").arg(QString::fromUtf8(lxw_strerror(closed))));
    }

private:
    static constexpr int MaxTextLength = 32'767;

    // No format where the cell looks as Excel shows it anyway: Excel's own alignment (texts to the
    // left, numbers to the right) and the general number format.
    lxw_format* formatOf(const ReportColumn& column, CellKind kind)
    {
        const Qt::Alignment natural = kind == CellKind::Text ? Qt::AlignLeft : Qt::AlignRight;
        // A right-aligned number column without a number format gets null here, while the same
        // column aligned left gets a format of its own.
        if (column.formatOf(kind).isEmpty() && (column.alignment & Qt::AlignHorizontal_Mask) == natural)
            return nullptr;
        lxw_format* format = workbook_add_format(m_workbook.get());
        format_set_align(format, alignOf(column.alignment));
        const QString& numberFormat = column.formatOf(kind);
        if (!numberFormat.isEmpty())
            format_set_num_format(format, numberFormat.toUtf8().constData());
        return format;
    }

    // The text's first 32,767 characters (a cell's limit) as null-terminated UTF-8, in a buffer
    // kept from cell to cell.
    const char* utf8(const QString& text)
    {
        const QStringView cut = QStringView(text).left(MaxTextLength);
        // requiredSpace is an upper bound for the encoded bytes; the extra one holds the
        // terminator. The returned pointer is good only until the next call, which reuses the
        // buffer.
        m_buffer.resize(size_t(m_encoder.requiredSpace(cut.size())) + 1);
        *m_encoder.appendToBuffer(m_buffer.data(), cut) = '\0';
        return m_buffer.data();
    }

    static void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR)
            throw ReportError(QStringLiteral("写入Excel文件失败：%1").arg(QString::fromUtf8(lxw_strerror(error))));
    }

    const ReportTable& m_table;
    std::unique_ptr<lxw_workbook, WorkbookFree> m_workbook;
    lxw_worksheet* m_sheet = nullptr;
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    std::string m_buffer;
};

} // namespace

void XlsxWriter::write(const ReportTable& table, const QString& title, const QString& path)
{
    // The header and the optional title count too, so 1,048,574 records with a title just fit and
    // one more is refused. The 64-bit sum cannot overflow near the top of int.
    const qint64 rows = qint64(table.rowCount()) + 1 + (title.isEmpty() ? 0 : 1);
    if (rows > MaxRows)
        throw ReportError(QStringLiteral("导出的数据连同标题共 %1 行，超过了Excel工作簿（*.xlsx）每张工作表 %2 行的上限。")
                              .arg(rows)
                              .arg(MaxRows));
    if (table.columns().size() > MaxColumns)
        throw ReportError(QStringLiteral("导出的数据共 %1 列，超过了Excel工作簿（*.xlsx）每张工作表 %2 列的上限。")
                              .arg(table.columns().size())
                              .arg(MaxColumns));
    Sheet sheet(table, path);
    sheet.write(title);
}

} // namespace reports
