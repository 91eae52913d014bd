/*
 * Turns the visible data columns of a grid into column descriptions once, in the constructor, and
 * then converts single records to cells on request. The constructor fills two parallel lists,
 * m_columns for callers and m_bindings for its own reading, so a column index means the same in
 * both. cell() picks its conversion by the binding's Source, while text() goes straight to the
 * grid column's display text. The bindings hold raw pointers to grid columns and fields, so the
 * grid must outlive the table and keep its columns.
 */
#include "installation/zaZovudo/ReportTable.h"

#include "installation/zaZovudo/ExcelFormat.h"
#include "platform/data/DataSet.h"
#include "platform/data/Values.h"
#include "platform/grid/DBGridEh.h"

namespace reports {

namespace {

const QDate ExcelDayZero(1899, 12, 30);
// Excel counts 1900-02-29, which never was: serials agree with real days from here on.
const QDate FirstFaithfulDate(1900, 3, 1);

bool isDateField(const data::TField& field)
{
    const data::TFieldType type = field.DataType();
    return type == data::ftDate || type == data::ftTime || type == data::ftDateTime;
}

// Whole days plus the fraction of the day: 1900-03-02 06:00 gives 62 + 0.25 = 62.25.
double serialOf(const QDateTime& value)
{
    const QTime time = value.time();
    return double(ExcelDayZero.daysTo(value.date())) + time.msecsSinceStartOfDay() / 86'400'000.0;
}

// A count of 2 gives "0.00"; 0 or less gives an empty string, which stands for General.
QString zeros(int count)
{
    return count > 0 ? QStringLiteral("0.") + QString(count, u'0') : QString();
}

} // namespace

const QString& ReportColumn::formatOf(CellKind kind) const
{
    switch (kind) {
    case CellKind::Number:
        return numberFormat;
    case CellKind::Date:
        return dateFormat;
    case CellKind::DateTime:
        return dateTimeFormat;
    case CellKind::Time:
        return timeFormat;
    default: {
        static const QString general;
        return general;
    }
    }
}

ReportTable::ReportTable(const grid::TDBGridEh& grid)
{
    const grid::TDBGridColumnsEh& columns = grid.Columns();
    const int dpi = grid.logicalDpiX() > 0 ? grid.logicalDpiX() : 96;
    int visibleBefore = 0; // grid columns shown left of this one: the frozen ones come first
    for (int i = 0; i < columns.Count(); ++i) {
        const grid::TColumnEh* column = columns.Items(i);
        const data::TField* field = column->Field();
        if (!column->Visible())
            continue;
        // Counted before the next test, so a frozen check-box column uses up a frozen place: with
        // FrozenCols 2, a check-box column followed by two data columns leaves one key column.
        const bool frozen = visibleBefore++ < grid.FrozenCols();
        if (!field || column->Checkboxes())
            continue;
        if (frozen)
            ++m_keyColumns;
        ReportColumn out;
        out.title = column->Title()->Caption();
        // A 120-pixel column on a 144 dpi grid becomes 80.
        out.width = column->Width() * 96 / dpi;
        out.alignment = column->Alignment() & Qt::AlignHorizontal_Mask;
        Source source = Source::Text;
        // A pick-list column holds a key in its field, so it stays Source::Text even when that
        // field is numeric or a date.
        const bool coded = column->GetColumnType() == grid::ctKeyPickList;
        const QString& format = field->DisplayFormat();
        if (!coded && field->IsNumeric()) {
            source = Source::Number;
            if (!format.isEmpty())
                out.numberFormat = excelNumberFormat(format);
            else if (field->DataType() == data::ftBCD || field->DataType() == data::ftFMTBcd)
                out.numberFormat = zeros(field->Size());
        } else if (!coded && isDateField(*field)) {
            source = Source::Date;
            if (format.isEmpty()) {
                out.dateFormat = ExcelDateFormat;
                out.dateTimeFormat = ExcelDateTimeFormat;
                out.timeFormat = ExcelTimeFormat;
            } else {
                out.dateFormat = out.dateTimeFormat = out.timeFormat = excelDateFormat(format);
            }
        }
        out.freeText = source == Source::Text && !coded;
        out.wrappable = source == Source::Text;
        m_bindings.push_back({column, field, source, format.isEmpty()});
        m_columns.append(out);
    }
    if (m_keyColumns == 0 && !m_columns.isEmpty())
        m_keyColumns = 1;
    // The count is taken once here, so records added later are not seen; without a dataset it
    // stays 0.
    if (const data::TDataSource* dataSource = grid.DataSource(); dataSource && dataSource->DataSet())
        m_rowCount = dataSource->DataSet()->RecordCount();
}

QString ReportTable::text(int row, int column) const
{
    return m_bindings[size_t(column)].column->DisplayTextAt(row + 1);
}

ReportCell ReportTable::cell(int row, int column, bool withText) const
{
    const Binding& b = m_bindings[size_t(column)];
    const int recNo = row + 1;
    ReportCell out;
    switch (b.source) {
    case Source::Text:
        out.text = b.column->DisplayTextAt(recNo);
        out.kind = out.text.isEmpty() ? CellKind::Blank : CellKind::Text;
        return out;
    case Source::Number: {
        const QVariant value = b.field->ValueAt(recNo);
        if (value.isNull())
            return out;
        // The decimal conversion is tried first, QVariant's own only when that yields nothing.
        if (const auto exact = data::values::toDecimal(value))
            out.value = exact->toDouble();
        else
            out.value = value.toDouble();
        out.kind = CellKind::Number;
        break;
    }
    case Source::Date: {
        const QVariant stored = b.field->ValueAt(recNo);
        const auto value = stored.isNull() ? std::nullopt : data::values::dateTimeOf(stored);
        if (!value)
            return out;
        // A time field's date part is dropped: 18:00 gives 0.75 whatever day is stored with it.
        if (b.field->DataType() == data::ftTime) {
            out.kind = CellKind::Time;
            out.value = value->time().msecsSinceStartOfDay() / 86'400'000.0;
        } else if (value->date() < FirstFaithfulDate) {
            // A date column can thus return Text cells, so callers must go by the cell's kind, not
            // the column's.
            out.text = b.column->DisplayTextAt(recNo);
            out.kind = out.text.isEmpty() ? CellKind::Blank : CellKind::Text;
            return out;
        } else {
            const bool dateOnly = b.field->DataType() == data::ftDate || (b.plainDates && value->time() == QTime(0, 0));
            out.kind = dateOnly ? CellKind::Date : CellKind::DateTime;
            out.value = serialOf(*value);
        }
        break;
    }
    }
    // Only number and date values get here; the text and blank cases have returned above.
    if (withText)
        out.text = b.column->DisplayTextAt(recNo);
    return out;
}

} // namespace reports
