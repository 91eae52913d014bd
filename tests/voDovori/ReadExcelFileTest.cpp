/*
 * Writes a small .xls into a temporary folder and reads it back through the exported function,
 * once for each of two option values. It then asks for a file that does not exist and passes a
 * null query, where the result must be 0 with a message.
 */
#include "host/CodePage.h"
#include "host/voDovori.h"
#include "tests/support/Biff8TestWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Must be kept in step with the definition by hand: C linkage carries no parameter types, so the
// linker would not notice a difference.
extern "C" unsigned char ReadExcelFile(const char* query, const char* fileName, unsigned char option,
    ado::RecordsetPtr* recordset, QString* error);

namespace {

// The export as the module calls it: GB18030 texts, result 1 with a recordset, anything else
// with the reader's message.
TEST(ReadExcelFile, HandsBackTheRowsOrTheMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("拆分导入.xls"));
    testsupport::Biff8TestWriter w;
    w.setText(0, 0, QStringLiteral("日期"));
    // The writer counts rows from 0, so this is sheet row 2, where the range A2 begins. The
    // heading above it stays out, which leaves one record.
    w.setDate(1, 0, QDate(2024, 1, 5));
    w.setText(1, 1, QStringLiteral("成交一"));
    w.setWholeNumber(1, 2, 5);
    ASSERT_TRUE(w.save(file));
    const QByteArray fileName = ToCodePage(file);

    for (unsigned char option : {0, 1}) {
        ado::RecordsetPtr rows;
        QString error;
        ASSERT_EQ(ReadExcelFile("select * from [$A2:IU65535]", fileName.constData(), option, &rows, &error), 1) << error.toStdString();
        ASSERT_TRUE(rows);
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(rows->recordCount(), 1);
        rows->moveFirst();
        // Fields are named by column position, counted from 1, so F2 is the writer's column 1.
        EXPECT_EQ(rows->value(u"F2").toString(), QStringLiteral("成交一"));
        EXPECT_EQ(rows->value(u"F3").toString(), QStringLiteral("5"));
    }

    ado::RecordsetPtr rows;
    QString error;
    const QByteArray missing = ToCodePage(dir.filePath(QStringLiteral("没有.xls")));
    EXPECT_EQ(ReadExcelFile("select * from [$A2:IU65535]", missing.constData(), 0, &rows, &error), 0);
    EXPECT_FALSE(rows);
    EXPECT_TRUE(error.contains(QStringLiteral("文件不存在"))) << error.toStdString();

    // The message from the missing file would otherwise satisfy the last check by itself.
    error.clear();
    EXPECT_EQ(ReadExcelFile(nullptr, fileName.constData(), 0, nullptr, &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
