// Export of a grid to .xls and .xlsx through the library's export, read back by readers that
// are not ours.

#include "host/CodePage.h"
#include "host/DllInterface.h"
#include "host/zaZovudo.h"
#include "installation/radiRev/BusinessBackend.h"
#include "tests/support/ReportFixture.h"

#include <QDir>
#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

namespace {

using namespace reportstest;

// Exports a report frame through the function the library gives out, then reads the file back with
// Python or FreeXL and compares cells, formats and file contents. SetUp finds the function anew
// for each test; run passes it the action, whose properties carry the title settings, and the
// view, whose data set supplies the rows. Tests of the common behaviour run once for each suffix,
// while ExportNamesTest reuses the fixture for tests that name their own files. Failures are
// checked by the error text and by what is left in the folder.
class ExportTest : public ::testing::TestWithParam<const char*> {
protected:
    // The library folder is set before the function is looked up. A failed ASSERT here makes the
    // framework skip the test body, so no test calls a null toExcel.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        radiRev::SetLibraryFolder(QStringLiteral(REPORT_LIBRARY_FOLDER));
        toExcel = reinterpret_cast<ReportToExcelFunc>(GetLibProcAddress(QString::fromLatin1(zaZovudoDllName), ReportToExcelName));
        ASSERT_NE(toExcel, nullptr);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Works only in the TEST_P tests: GetParam aborts where there is no parameter, which is why
    // the tests of ExportNamesTest write out their extensions.
    QString suffix() const { return QString::fromLatin1(GetParam()); }

    // The function takes the path as bytes in the code page, not as a QString, and returns nonzero
    // on success. The temporary bytes live until the call has returned.
    bool run(ReportFrame& view, const QString& file, QString& error)
    {
        return toExcel(&action, &view.frame, ToCodePage(file).constData(), &error) != 0;
    }

    // Gives an empty array when the file cannot be opened, so a file that has vanished differs
    // from the old contents it is compared with.
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QObject action;
    ReportToExcelFunc toExcel = nullptr;
};

// The kinds are s, n, d and e for text, number, date and empty. An empty format means that the
// format is not compared.
struct Expected {
    QString kind;
    QJsonValue value;
    QString format;
};

Expected text(const char16_t* t) { return {QStringLiteral("s"), QString::fromUtf16(t), {}}; }
Expected number(double v) { return {QStringLiteral("n"), v, QStringLiteral("#,##0.00")}; }
Expected dateTime(const char* iso) { return {QStringLiteral("d"), QString::fromLatin1(iso), QStringLiteral("yyyy-mm-dd hh:mm:ss")}; }
// Same kind as dateTime, told apart by the format alone; the value read back still has its
// midnight time.
Expected date(const char* iso) { return {QStringLiteral("d"), QString::fromLatin1(iso), QStringLiteral("yyyy-mm-dd")}; }
Expected empty() { return {QStringLiteral("e"), {}, {}}; }

TEST_P(ExportTest, WritesTheVisibleColumnsInGridOrderAndTheRowsInTheListsSortAndFilter)
{
    ReportFrame view;
    // Sorted downwards and without number 4, the five trades come out as 5, 3, 2, 1, an order that
    // neither the sort nor the filter alone would give.
    view.dataSet.SetSort(QStringLiteral("sn DESC"));
    view.dataSet.SetFilter(QStringLiteral("sn <> 4"));
    view.dataSet.SetFiltered(true);
    // Export has to walk through the rows, so the list is put on a known record first to show that
    // it comes back there.
    view.dataSet.SetRecNo(3);
    action.setProperty(ShowTitleProperty, true);
    action.setProperty(ReportTitleProperty, QStringLiteral("银行间交易"));
    const QString file = path(QStringLiteral("交易.") + suffix());
    QString error;
    ASSERT_TRUE(run(view, file, error)) << error.toStdString();
    EXPECT_EQ(view.dataSet.RecNo(), 3); // the list did not move

    const ReadSheet sheet = readWithPython(file);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    ASSERT_EQ(sheet.rows.size(), 6u); // title, column titles, four rows
    EXPECT_EQ(sheet.rows[0][0].value.toString(), QStringLiteral("银行间交易"));
    QStringList titles;
    for (const ReadCell& cell : sheet.rows[1])
        titles.append(cell.value.toString());
    EXPECT_EQ(titles, ReportFrame::titles());

    const std::vector<std::vector<Expected>> rows = {
        {text(u"交易性金融负债"), text(u"IB240005"), text(u"兴业银行"), number(-1234567.89), number(3), dateTime("2023-12-29 23:59:59")},
        {text(u"9"), text(u"SH600000"), empty(), empty(), number(0), empty()},
        {text(u"交易性金融负债"), text(u"IB240002"), text(u"招商银行"), number(12.34), number(-0.5), date("2024-03-01 00:00:00")},
        {text(u"交易性金融资产"), text(u"IB240001"), text(u"国泰君安证券"), number(1000000), number(1234.5), dateTime("2024-03-01 09:30:00")},
    };
    // The first two rows of the sheet are the title and the column titles, so data row r is sheet
    // row r + 2.
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<ReadCell>& got = sheet.rows[r + 2];
        // A reader may return more columns than expected, but fewer would make the indexing below
        // run past the end.
        ASSERT_GE(got.size(), rows[r].size()) << "row " << r;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const Expected& want = rows[r][c];
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_EQ(got[c].kind, want.kind);
            if (want.kind == QLatin1String("n")) {
                EXPECT_NEAR(got[c].value.toDouble(), want.value.toDouble(), 1e-9);
            } else if (want.kind != QLatin1String("e")) {
                EXPECT_EQ(got[c].value.toString(), want.value.toString());
            }
            if (!want.format.isEmpty()) {
                EXPECT_EQ(got[c].format, want.format);
            }
        }
    }
    // Widths follow the grid: 成交金额 (120 pixels) is half again as wide as 市场代码 (80).
    ASSERT_GE(sheet.widths.size(), 6);
    EXPECT_NEAR(sheet.widths[3].toDouble() / sheet.widths[1].toDouble(), 1.5, 0.1);
}

TEST_P(ExportTest, TitleRowComesFromTheSettingOrTheViewsWindowTitle)
{
    struct Case {
        bool showTitle;
        QString reportTitle;
        QString firstCell;
    };
    // Without the title the first cell is the first column's title. A title of blanks counts as
    // none, and the view's window title takes its place.
    const Case cases[] = {
        {false, QStringLiteral("银行间交易"), QStringLiteral("投资类型")},
        {true, QStringLiteral("  "), QStringLiteral("现券买卖")},
        {true, QStringLiteral("交易清单"), QStringLiteral("交易清单")},
    };
    ReportFrame view;
    for (const Case& c : cases) {
        action.setProperty(ShowTitleProperty, c.showTitle);
        action.setProperty(ReportTitleProperty, c.reportTitle);
        // The name is the same for each case, so the second and third exports also replace an
        // existing file.
        const QString file = path(QStringLiteral("title.") + suffix());
        QString error;
        ASSERT_TRUE(run(view, file, error)) << error.toStdString();
        const ReadSheet sheet = readWithPython(file);
        ASSERT_FALSE(sheet.rows.empty()) << sheet.error.toStdString();
        EXPECT_EQ(sheet.rows[0][0].value.toString(), c.firstCell);
        EXPECT_EQ(sheet.rows.size(), size_t(trades().size()) + (c.showTitle ? 2 : 1));
    }
}

TEST_P(ExportTest, FailureLeavesTheExistingFileAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(ReportFrame&, const QString& file)> arrange;
        QString message; // part of the error text
    };
    const Case cases[] = {
        {"read-only file",
            [](ReportFrame&, const QString& file) { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup); },
            QStringLiteral("只读")},
        {"failure in the middle of the rows", [](ReportFrame& view, const QString&) { view.dataSet.failAfter = 9; },
            QStringLiteral("读取第")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the listing at the end can show any file the failed
        // export left behind.
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("old.") + suffix());
        {
            // The inner block closes the file, which writes its bytes out before the export and
            // before arrange changes its permissions.
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the earlier export");
        }
        ReportFrame view;
        c.arrange(view, file);
        QString error;
        EXPECT_FALSE(toExcel(&action, &view.frame, ToCodePage(file).constData(), &error));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_EQ(contents(file), QByteArray("the earlier export"));
        // Hidden files are listed too, so a leftover temporary file would fail this even with the
        // old export intact.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    }
}

// The generator makes the suffix the last part of the test's name, so a failure says which format
// it concerns.
INSTANTIATE_TEST_SUITE_P(Formats, ExportTest, ::testing::Values("xls", "xlsx"), [](const auto& info) { return std::string(info.param); });

// A name of its own keeps these tests out of the suite run for each suffix; one fixture name
// cannot serve both TEST_F and TEST_P.
class ExportNamesTest : public ExportTest { };

TEST_F(ExportNamesTest, TheExtensionChoosesTheFormat)
{
    struct Case {
        QString name;
        QString written; // empty: refused
        QString message;
    };
    // A name without an extension gets .xls, an extension counts in any letter case and the name
    // keeps its capitals. An unknown extension, a folder that does not exist and an empty name are
    // refused.
    const Case cases[] = {
        {QStringLiteral("报表"), QStringLiteral("报表.xls"), {}},
        {QStringLiteral("UPPER.XLSX"), QStringLiteral("UPPER.XLSX"), {}},
        {QStringLiteral("list.csv"), {}, QStringLiteral(".csv")},
        {QStringLiteral("missing/list.xls"), {}, QStringLiteral("不存在")},
        {QString(), {}, QStringLiteral("文件名")},
    };
    ReportFrame view;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QTemporaryDir folder;
        // An empty name is passed on as it is, because filePath would turn it into the path of the
        // folder.
        const QString file = c.name.isEmpty() ? QString() : folder.filePath(c.name);
        QString error;
        const bool written = toExcel(&action, &view.frame, ToCodePage(file).constData(), &error) != 0;
        EXPECT_EQ(written, !c.written.isEmpty()) << error.toStdString();
        if (written) {
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{c.written});
            const ReadSheet sheet = readWithPython(folder.filePath(c.written));
            // The title setting is not made in this test, so the column titles are the one row
            // added to the trades.
            EXPECT_EQ(sheet.rows.size(), trades().size() + 1) << sheet.error.toStdString();
        } else {
            EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
            EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
    }
}

// Two different refusals: a widget with no grid in it, and a grid whose closed data set leaves no
// columns to write. Neither may create the file.
TEST_F(ExportNamesTest, ViewWithoutGridOrDataColumnsIsRefused)
{
    QWidget empty;
    QString error;
    EXPECT_FALSE(toExcel(&action, &empty, ToCodePage(path(QStringLiteral("a.xls"))).constData(), &error));
    EXPECT_EQ(error, QStringLiteral("报表视图中没有数据表格。"));
    ReportFrame closed;
    closed.dataSet.Close();
    EXPECT_FALSE(toExcel(&action, &closed.frame, ToCodePage(path(QStringLiteral("a.xls"))).constData(), &error));
    EXPECT_EQ(error, QStringLiteral("表格中没有可输出的数据列。"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.xls"))));
}

// FreeXL reads the BIFF records and the compound file on its own: the small workbook lives in
// the mini stream, the full sheet needs a FAT beyond the header's 109 sectors.
TEST_F(ExportNamesTest, XlsHoldsAFullSheetAndRefusesOneRowMore)
{
    action.setProperty(ShowTitleProperty, true);
    action.setProperty(ReportTitleProperty, QStringLiteral("全部"));
    const QString file = path(QStringLiteral("full.xls"));
    {
        ReportFrame small;
        QString error;
        ASSERT_TRUE(run(small, file, error)) << error.toStdString();
        const FreeXlSheet sheet = readWithFreeXl(file);
        ASSERT_EQ(sheet.status, FREEXL_OK);
        // Five trades with the title and the column titles. FreeXL's rows count from 0 here, so
        // the first trade is row 2, and the one at midnight in row 3 must read as a date without a
        // time.
        EXPECT_EQ(sheet.rows, 7u);
        EXPECT_EQ(sheet.columns, 6);
        EXPECT_EQ(sheet.cell(2, 2).text, QStringLiteral("国泰君安证券"));
        EXPECT_EQ(sheet.cell(2, 5).kind, QStringLiteral("dt"));
        EXPECT_EQ(sheet.cell(3, 5).kind, QStringLiteral("d"));
        EXPECT_EQ(sheet.cell(3, 5).text, QStringLiteral("2024-03-01"));
    }
    {
        ReportFrame full(65'534); // with the title and the column titles: 65,536 rows
        QString error;
        ASSERT_TRUE(run(full, file, error)) << error.toStdString();
        // The header lists 109 FAT sectors of 128 entries, each entry for a sector of 512 bytes:
        // 7,143,424 bytes. A smaller file would not need the longer FAT, and the test would pass
        // without trying it.
        ASSERT_GT(QFileInfo(file).size(), 109 * 128 * 512);
        const FreeXlSheet sheet = readWithFreeXl(file);
        ASSERT_EQ(sheet.status, FREEXL_OK);
        ASSERT_EQ(sheet.rows, 65'536u);
        // Every text, Latin or Chinese, also where the string table cut it between two records.
        int wrong = 0;
        // Mismatches are counted and compared once, so a fault in the string table gives one
        // failure and not thousands. Trade 1 is in row 2, hence sn + 1, and its code is IB000001.
        for (int sn = 1; sn <= 65'534; ++sn) {
            const unsigned row = unsigned(sn + 1);
            wrong += sheet.cell(row, 1).text != QStringLiteral("IB%1").arg(sn, 6, 10, QLatin1Char('0'))
                || sheet.cell(row, 2).text != counterparty(sn);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_DOUBLE_EQ(sheet.cell(65'535, 3).number, 65'534 * 1000.01);
    }
    const QByteArray before = contents(file);
    // One trade more makes 65,537 rows with the two title rows, one past the limit. The message
    // must give the limit and point to xlsx, and the full file written before must stay as it was.
    ReportFrame over(65'535);
    QString error;
    EXPECT_FALSE(run(over, file, error));
    EXPECT_TRUE(error.contains(QStringLiteral("65536")) && error.contains(QStringLiteral("xlsx"))) << error.toStdString();
    EXPECT_EQ(contents(file), before);
}

} // namespace
