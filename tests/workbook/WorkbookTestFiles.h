#pragma once
// Files for the reader tests: the committed fixtures, a temporary folder, the query the import
// reads with, and the values of a read as the import sees them (each value converted to text,
// "<null>" for a null).

#include "installation/workbook/WorkbookReader.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace workbooktest {

inline const QString ImportQuery = QStringLiteral("select * from [$A2:IU65535]");

// A workbook in tests/fixtures/workbooks.
inline QString fixture(const char* name)
{
    return QStringLiteral(WORKBOOK_FIXTURES "/") + QLatin1String(name);
}

class TempFolder {
public:
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

inline QStringList columnTexts(const ado::RowStore& rows, int col)
{
    QStringList texts;
    for (int r = 0; r < rows.rowCount(); ++r)
        texts << (rows.isNull(r, col) ? QStringLiteral("<null>") : rows.value(r, col).toString());
    return texts;
}

inline QStringList fieldNames(const ado::RowStore& rows)
{
    QStringList names;
    for (int f = 0; f < rows.fieldCount(); ++f)
        names << rows.field(f).name;
    return names;
}

// Reads and fails the test, showing the reader's message, when the read fails.
inline ado::RowStorePtr readOk(const QString& query, const QString& fileName)
{
    const auto result = workbook::WorkbookReader::read(query, fileName);
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    return result.rows;
}

} // namespace workbooktest
