// The import button of the main form over the real backend: workbooks and dBASE tables made here,
// the file dialog answered, the items the host gets, what the database keeps, the messages, the
// settings value, the wait window and the cursor, and which list is reloaded.

#include "module/TradeImport.h"
#include "module/YwlbTree.h"
#include "module/daVuviZarevovaForm.h"
#include "tests/support/TradeTestSupport.h"
#include "tests/support/Biff8TestWriter.h"
#include "tests/support/FieldDefs.h"
#include "tests/support/ModalAnswer.h"

#include "services/vnPubUtils.h"

#include "host/Vncombobook.h"
#include "host/Vnfdatetimepicker.h"
#include "host/Vniniutils.h"

#include "installation/radiRev/BusinessBackend.h"

#include "platform/ado/RowStore.h"
#include "platform/data/DataSet.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <shapefil.h>

#include <memory>

namespace {

using reportstest::answerModal;
using testsupport::Biff8TestWriter;

// The whole text of the box after a successful import; the count is that of the items sent, not of
// distinct trades.
QString success(int count)
{
    return QStringLiteral("导入拆分数据成功\n共导入 %1 笔成交").arg(count);
}
// Caption of the boxes about the import itself: its success, a refusal by the host, or a file with
// nothing to import.
const QString ImportCaption = QStringLiteral("导入拆分数据");
// Caption of the boxes about reading the file, including a read that the user cancelled.
const QString ReadCaption = QStringLiteral("导入数据");
// An import passes through two waits: this text stands while the file is read, the next one while
// the items are with the host.
const QString ReadWait = QStringLiteral("读取拆分数据开始，请稍候...");
const QString SendWait = QStringLiteral("导入拆分数据开始，请稍候...");

// The texts the host's wait window shows, in order, and whether one is still up.
class WaitWindowWatcher : public QObject {
public:
    // Filters the events of the whole application, because the wait window is made inside the code
    // under test and cannot be reached beforehand. A watcher therefore has to exist before the
    // import starts.
    WaitWindowWatcher() { qApp->installEventFilter(this); }
    ~WaitWindowWatcher() override { qApp->removeEventFilter(this); }

    QStringList texts;
    // The wait window's texts at the times its "取消" button was offered.
    QStringList cancelOfferedAt;
    // Clicks "取消" as soon as it is offered, before the read has begun.
    bool cancelAtOnce = false;

    // Looks for a visible window, so a wait window that is merely hidden and kept for later counts
    // as closed.
    static bool open()
    {
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("WaitForm") && w->isVisible())
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window is raised each time it is shown or given a new text.
        const bool shown = event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange;
        // The button's showing is noted with the last text seen. If no text has been seen yet, the
        // index is -1 and value gives an empty string.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("WaitFormCancel")) {
            cancelOfferedAt << texts.value(texts.size() - 1);
            if (cancelAtOnce)
                static_cast<QPushButton*>(watched)->click();
        }
        if (shown && watched->objectName() == QLatin1String("WaitForm")) {
            const QString text = watched->findChild<QLabel*>(QStringLiteral("WaitFormMessage"))->text();
            // Showing and raising can both report the same text, so a repetition in a row is
            // recorded once; a text that returns after another one is recorded again.
            if (texts.isEmpty() || texts.last() != text)
                texts << text;
        }
        // Watching must not swallow anything, so the events go on to their widgets.
        return false;
    }
};

// One data row below the headings. A null string leaves its cell out of the sheet, and a row may
// have fewer than six entries.
struct Row {
    // Cells A to F; a cell is a text unless it is a whole number ('#' prefix) or a date ('@').
    QStringList cells;
};

// Five trades without assignments lie on a day of their own. The form is opened on that day with
// two categories visited, so a test starts with two loaded frames, the first in front, and an
// empty call record.
class TradeImportTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Starts without stored settings. The second removal clears away a folder of the same
        // name, which the test with the unwritable settings file creates.
        QFile::remove(IniFilename());
        QDir().rmdir(IniFilename());
        QList<TestTrade> trades;
        // The order matters: sns and assignments follow it, so index 0 is IMP-1 and index 4 is
        // IMP-9.
        for (const char* number : {"IMP-1", "IMP-2", "IMP-3", "IMP-4", "IMP-9"}) {
            TestTrade trade;
            trade.number = QLatin1String(number);
            trades.append(trade);
        }
        // IMP-9 goes to the second category. It can be imported like the others but does not
        // appear in the list in front.
        trades.last().type = 2;
        sns = addTrades(QuietDay, trades);
        form = std::make_unique<TDataSeperateForm>();
        form->show();
        form->BuildNavigator();
        form->dtpDate->setDate(QuietDay);
        // The second category gets its frame, then the first is in front again.
        form->tvYwlb->setCurrentItem(category(1));
        form->tvYwlb->setCurrentItem(category(0));
        // Drops the queries made while opening, so that tests can compare the whole call record
        // with what an import causes.
        calls().clear();
    }
    void TearDown() override
    {
        // The form is destroyed first, while the settings file and the backend it uses are still
        // in place.
        form.reset();
        QFile::remove(IniFilename());
        HostFixture::TearDown();
    }

    TYwlbNode* category(int index) const { return TYwlbNode::From(form->tvYwlb->topLevelItem(0)->child(index)); }

    // A path in a folder of its own: a file dialog may still list a folder as it was when a
    // file made later was not there yet.
    QString newFile(const QString& name)
    {
        // The counter gives each file its own folder, such as 1/splits.xls and then 2/splits.xls,
        // so equal names do not collide. Only the folder is created here, not the file.
        const QString folder = QString::number(++files);
        EXPECT_TRUE(QDir(dir.path()).mkdir(folder));
        return dir.filePath(folder + QLatin1Char('/') + name);
    }

    // A copy of a workbook that another program wrote (tests/fixtures/workbooks).
    QString fixtureCopy(const char* name)
    {
        const QString file = newFile(QLatin1String(name));
        // QFile::copy does not overwrite, so it relies on the fresh folder.
        EXPECT_TRUE(QFile::copy(QStringLiteral(WORKBOOK_FIXTURES "/") + QLatin1String(name), file)) << name;
        return file;
    }

    QString workbook(const QList<Row>& rows, const QString& name = QStringLiteral("splits.xls"))
    {
        Biff8TestWriter writer;
        writer.addSheet(QStringLiteral("Sheet1"));
        // The headings take sheet row 1, and rows[0] lands in row 2, where the import begins to
        // read. The cell named D7 in an error message is thus counted with the heading row.
        const QStringList headings{"日期", "成交编号", "投资类型", "账套", "标识", "持仓分类"};
        for (int c = 0; c < headings.size(); ++c)
            writer.setText(0, c, headings[c]);
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].cells.size(); ++c) {
                const QString& cell = rows[r].cells[c];
                // A null entry makes a cell that does not exist, which is not the same as a text
                // cell holding blanks.
                if (cell.isNull())
                    continue;
                // Examples: "#103" becomes the number 103, "@2024-03-20" a true date cell, while "
                // 2 " and "2024/3/20" stay texts just as written.
                if (cell.startsWith(QLatin1Char('#')))
                    writer.setWholeNumber(r + 1, c, cell.mid(1).toInt());
                else if (cell.startsWith(QLatin1Char('@')))
                    writer.setDate(r + 1, c, QDate::fromString(cell.mid(1), Qt::ISODate));
                else
                    writer.setText(r + 1, c, cell);
            }
        }
        const QString file = newFile(name);
        EXPECT_TRUE(writer.save(file));
        return file;
    }

    // Clicks "导入" and picks the file in the dialog (a null file cancels it).
    void importFile(const QString& file)
    {
        dialogShown = false;
        // The answer is arranged before the click, because the dialog blocks inside the click
        // until it is closed.
        answerModal<QFileDialog>(form.get(), [this, file](QFileDialog* dialog) {
            dialogShown = true;
            EXPECT_EQ(dialog->parent(), form.get());
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择导入的行情文件"));
            EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Excel文件 (*.xls *.xlsx *.dbf)")});
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xls"));
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            // Null stands for the user who closes the dialog without choosing a file.
            if (file.isNull()) {
                dialog->reject();
                return;
            }
            // Typed as the user does (selectFile leaves a focused name edit alone).
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(file);
            static_cast<QDialog*>(dialog)->accept(); // the file dialog's own: the file must exist
            // Accepting a path that does not exist would leave the dialog open, so a wrong path
            // fails here and not as a puzzling result later.
            EXPECT_FALSE(dialog->isVisible());
        });
        // The import runs within this click. When importFile returns, the boxes, calls and
        // database can be examined at once.
        QTest::mouseClick(form->btnImport, Qt::LeftButton);
    }

    // Account set, investment type and position class of each trade, "-" for a null.
    QStringList assignments()
    {
        QStringList found;
        backend::Statement query(db(), "SELECT l_ztbh, l_tzlx, l_ccfl FROM bank_trade WHERE sn = ?1");
        for (int sn : sns) {
            // One statement serves all the trades: it has to be reset before it takes the next
            // number and steps again.
            query.reset();
            query.bind(1, sn);
            query.step();
            QStringList values;
            for (int c = 0; c < 3; ++c)
                values << (query.isNull(c) ? QStringLiteral("-") : QString::number(query.int32(c)));
            found << values.join(QLatin1Char('/'));
        }
        return found;
    }
    QStringList importCalls()
    {
        QStringList found;
        for (const QString& call : calls()) {
            // The name with its blank has 18 characters, so mid(18) leaves the parameter text
            // alone.
            if (call.startsWith(QStringLiteral("DataSperateImport ")))
                found << call.mid(18);
        }
        return found;
    }
    QString storedExtension() const
    {
        // The preset text stays when the settings hold no such value, which lets a test tell a
        // missing entry from a stored one. The section name is spelled differently from the
        // backend function's name; both have to stay as they are.
        QString value = QStringLiteral("<none>");
        ReadIniValue(IniFilename(), QStringLiteral("DataSeprateImport"), QStringLiteral("DefaultExt"), value);
        return value;
    }
    void expectOneBox(const QString& text, const QString& caption)
    {
        // Stops this helper if the number of boxes is wrong, as the checks below index the first
        // one.
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text, text);
        EXPECT_EQ(boxes.boxes()[0].caption, caption);
        EXPECT_EQ(boxes.boxes()[0].flags, 48);
    }
    // Used after success, failure and cancelling alike: on each way out the wait cursor and the
    // wait window must be gone.
    void expectRestored()
    {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(WaitWindowWatcher::open());
    }

    QTemporaryDir dir;
    // Keys of the trades in the order in which SetUp listed them.
    QList<int> sns;
    std::unique_ptr<TDataSeperateForm> form;
    bool dialogShown = false;
    int files = 0;
    // What assignments gives as long as nothing has been imported: three nulls for each of the
    // five trades.
    const QStringList untouched{"-/-/-", "-/-/-", "-/-/-", "-/-/-", "-/-/-"};
};

TEST_F(TradeImportTest, SendsTheUsableRowsAsTrimmedTextAndReloadsOnlyTheVisibleList)
{
    // A row counts as usable only if all six cells hold more than blanks. The third and fourth
    // rows fail that, so three of the five are sent.
    const QString file = workbook({
        {{"@2024-03-20", "  IMP-1 ", "#5", "#2", "M&<1>\"'", "#103"}},
        {{"2024/3/20", "IMP-2", "#0", " 2 ", "B", "#0"}},
        {{"@2024-03-20", "IMP-3", "#0", "#2", "C", "   "}}, // sixth cell only blanks
        {{"@2024-03-20", "IMP-4", QString(), "#2", "D", "#0"}}, // third cell empty
        {{"@2024-03-20", "IMP-9", "#0", "#2", "E", "#0"}}, // a trade of the second category
    });
    // Created before the click, so that it sees the first text of the wait window.
    const WaitWindowWatcher wait;
    importFile(file);

    EXPECT_TRUE(dialogShown);
    // The blanks around IMP-1 and 2 are trimmed, number cells arrive as plain digits, and the date
    // text 2024/3/20 is passed on without being reformatted. Markup characters in the fifth cell
    // are escaped.
    EXPECT_EQ(importCalls(),
        QStringList{QStringLiteral("<param > "
                                   "<Item rq=\"2024-03-20\" cjbm=\"IMP-1\" tzlx=\"5\" ztbh=\"2\" mbb=\"M&amp;&lt;1&gt;&quot;&apos;\" ccfl=\"103\"/>"
                                   "<Item rq=\"2024/3/20\" cjbm=\"IMP-2\" tzlx=\"0\" ztbh=\"2\" mbb=\"B\" ccfl=\"0\"/>"
                                   "<Item rq=\"2024-03-20\" cjbm=\"IMP-9\" tzlx=\"0\" ztbh=\"2\" mbb=\"E\" ccfl=\"0\"/>"
                                   "</param>")});
    // The skipped trades IMP-3 and IMP-4 keep their nulls, while IMP-9 is assigned although it is
    // not in the visible list.
    EXPECT_EQ(assignments(), (QStringList{"2/5/103", "2/0/0", "-/-/-", "-/-/-", "2/0/0"}));
    // The visible list alone is asked again, after the import.
    ASSERT_EQ(calls().size(), 2);
    EXPECT_EQ(calls()[1],
        QStringLiteral("bank_DataSeperate_List <param FundID=\"0\" Ywrq=\"2024-03-20\" Type=\"1\"/>"));
    // Looks into the data behind the grid: investment type 5 for IMP-1 shows that the reload
    // brought in the imported values.
    data::TDataSet* shown = qobject_cast<TBaseListFrame*>(form->VisibleFrame())->dsData->DataSet();
    ASSERT_TRUE(shown->Locate(QStringLiteral("vc_cjbh"), QStringLiteral("IMP-1")));
    EXPECT_EQ(shown->FieldByName(QStringLiteral("l_tzlx"))->AsInteger(), 5);

    expectOneBox(success(3), ImportCaption);
    // Two texts in this order show that the reading is finished before the sending begins.
    EXPECT_EQ(wait.texts, (QStringList{ReadWait, SendWait}));
    // The read, and only the read, can be cancelled.
    EXPECT_EQ(wait.cancelOfferedAt, QStringList{ReadWait});
    expectRestored();
    EXPECT_EQ(storedExtension(), QStringLiteral("1"));

    // The other category shows the new state when it is selected again.
    form->tvYwlb->setCurrentItem(category(1));
    // This list was loaded before the import and not reloaded by it, so account set 2 for IMP-9
    // can only come from the query that its selection makes.
    data::TDataSet* other = form->VisibleFrame()->dsData->DataSet();
    ASSERT_TRUE(other->Locate(QStringLiteral("vc_cjbh"), QStringLiteral("IMP-9")));
    EXPECT_EQ(other->FieldByName(QStringLiteral("l_ztbh"))->AsInteger(), 2);
}

TEST_F(TradeImportTest, CancellingTheReadImportsNothing)
{
    const QString file = workbook({{{"@2024-03-20", "IMP-1", "#5", "#2", "A", "#103"}}});
    WaitWindowWatcher wait;
    // The click comes from inside the event filter, at the moment the button appears, and so
    // before any row has been read.
    wait.cancelAtOnce = true;
    importFile(file);

    // Neither an import nor a reload: with nothing changed, the list needs no new query.
    EXPECT_EQ(calls(), QStringList());
    expectOneBox(QStringLiteral("已取消读取“%1”，未导入任何数据。").arg(file), ReadCaption);
    expectRestored();
    EXPECT_EQ(assignments(), untouched);
}

TEST_F(TradeImportTest, ADbaseTableIsReadWithoutQueryAndLeavesTheSettingsAlone)
{
    // The same table under a lower-case and an upper-case name, so that the choice of the reader
    // cannot depend on the case of the extension.
    const char* const names[] = {"splits.dbf", "SPLITS.DBF"};
    for (size_t i = 0; i < std::size(names); ++i) {
        // The library names the table it makes with a lower-case ".dbf".
        const QString file = newFile(QString::fromLatin1(names[i]));
        // Swaps the last four characters: SPLITS.DBF is made as SPLITS.dbf and gets its upper-case
        // name by the renaming below.
        const QString made = file.left(file.size() - 4) + QStringLiteral(".dbf");
        DBFHandle dbf = DBFCreate(QFile::encodeName(made).constData());
        ASSERT_NE(dbf, nullptr);
        // The fields are created in the order of the workbook's columns A to F.
        DBFAddField(dbf, "RQ", FTString, 10, 0);
        DBFAddField(dbf, "CJBM", FTString, 20, 0);
        DBFAddField(dbf, "TZLX", FTInteger, 2, 0);
        DBFAddField(dbf, "ZTBH", FTInteger, 4, 0);
        DBFAddField(dbf, "MBB", FTString, 10, 0);
        DBFAddField(dbf, "CCFL", FTInteger, 4, 0);
        // Each pass uses a trade of its own, IMP-1 and then IMP-2, so the second check cannot be
        // met by what the first pass stored.
        const QByteArray number = "IMP-" + QByteArray::number(int(i) + 1);
        DBFWriteStringAttribute(dbf, 0, 0, "2024-03-20");
        DBFWriteStringAttribute(dbf, 0, 1, number.constData());
        DBFWriteIntegerAttribute(dbf, 0, 2, 5);
        DBFWriteIntegerAttribute(dbf, 0, 3, 2);
        DBFWriteStringAttribute(dbf, 0, 4, "dbf");
        DBFWriteIntegerAttribute(dbf, 0, 5, 203);
        // Closing writes the table out completely, which must happen before it is renamed and
        // read.
        DBFClose(dbf);
        ASSERT_TRUE(made == file || QFile::rename(made, file));

        calls().clear();
        boxes.clear();
        importFile(file);
        EXPECT_EQ(importCalls(),
            QStringList{QStringLiteral("<param > <Item rq=\"2024-03-20\" cjbm=\"%1\" tzlx=\"5\" ztbh=\"2\" mbb=\"dbf\" "
                                       "ccfl=\"203\"/></param>")
                            .arg(QLatin1String(number))})
            << names[i];
        expectOneBox(success(1), ImportCaption);
        EXPECT_EQ(assignments().value(int(i)), QStringLiteral("2/5/203")) << names[i];
        // SetUp removed the settings file, so its absence shows that no pass wrote to it; a
        // workbook import stores a value there.
        EXPECT_FALSE(QFile::exists(IniFilename())) << names[i];
    }
}

// Workbooks that openpyxl and LibreOffice wrote (tests/fixtures/workbooks/make_xlsx_fixtures.sh):
// the first sheet's usable rows, formula cells by their stored results.
TEST_F(TradeImportTest, AnXlsxWorkbookSendsItsUsableRows)
{
    const struct {
        const char* fixture;
        QString items;
        int count;
    } cases[] = {
        {"openpyxl_import.xlsx",
            QStringLiteral("<Item rq=\"2024-03-20\" cjbm=\"IMP-1\" tzlx=\"5\" ztbh=\"2\" mbb=\"M&amp;&lt;1&gt;&quot;&apos;\" ccfl=\"103\"/>"
                           "<Item rq=\"2024-03-20\" cjbm=\"IMP-2\" tzlx=\"0\" ztbh=\"2\" mbb=\"B\" ccfl=\"0\"/>"),
            2},
        {"libreoffice_formulas.xlsx",
            QStringLiteral("<Item rq=\"2024-03-20\" cjbm=\"IMP-3\" tzlx=\"5\" ztbh=\"2\" mbb=\"M\" ccfl=\"103\"/>"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString file = fixtureCopy(c.fixture);
        calls().clear();
        boxes.clear();
        importFile(file);
        EXPECT_EQ(importCalls(), QStringList{QStringLiteral("<param > ") + c.items + QStringLiteral("</param>")});
        expectOneBox(success(c.count), ImportCaption);
        expectRestored();
        EXPECT_EQ(storedExtension(), QStringLiteral("1"));
    }
    // The imports add up: IMP-1 and IMP-2 come from the first workbook, IMP-3 from the second.
    EXPECT_EQ(assignments(), (QStringList{"2/5/103", "2/0/0", "2/5/103", "-/-/-", "-/-/-"}));
}

TEST_F(TradeImportTest, AFileThatCannotBeReadOrHasNoUsableRowSendsNothing)
{
    QFile notWorkbook(newFile(QStringLiteral("notes.xls")));
    ASSERT_TRUE(notWorkbook.open(QIODevice::WriteOnly));
    notWorkbook.write("这不是工作簿");
    notWorkbook.close();
    ado::RecordsetPtr none;
    QString readerText;
    // Asks the reader directly for its error text. The message box has to show this text
    // unchanged, so the test need not know its wording.
    ASSERT_FALSE(ReadWorkbook(QStringLiteral("select * from [$A2:IU65535]"), notWorkbook.fileName(), false, none, readerText));
    ASSERT_FALSE(readerText.isEmpty());

    // An empty folder set as the library folder makes the reader impossible to find, although the
    // workbook itself is good.
    QTemporaryDir noLibrary;
    struct Case {
        const char* name;
        QString file;
        QString libraryFolder; // empty: the installation's
        QString text; // empty: starts with `prefix`
        QString prefix;
        QString caption;
    };
    // Three of the cases fail while the file is read; the last one is read properly but each row
    // lacks a cell, the fifth, the first and the sixth. The captions and prefixes are the
    // program's literal texts, repeated words included.
    const Case cases[] = {
        {"not a workbook", notWorkbook.fileName(), {}, readerText, {}, ReadCaption},
        {"reader missing", workbook({{{"@2024-03-20", "IMP-1", "#0", "#2", "A", "#0"}}}, QStringLiteral("full.xls")),
            noLibrary.path(), {}, QStringLiteral("无法读取导入文件“full.xls”"), ReadCaption},
        {"three columns", workbook({{{"@2024-03-20", "IMP-1", "#0"}}}, QStringLiteral("narrow.xls")), {}, {},
            QStringLiteral("读取导入读取拆分数据！\r"), QStringLiteral("导入导入读取拆分数据")},
        {"no usable row",
            workbook({{{"@2024-03-20", "IMP-1", "#0", "#2", QString(), "#0"}}, {{QString(), "IMP-2", "#0", "#2", "B", "#0"}},
                         {{"@2024-03-20", "IMP-3", "#0", "#2", "C"}}},
                QStringLiteral("incomplete.xls")),
            {}, {}, QStringLiteral("导入文件中没有可导入的行"), ImportCaption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.libraryFolder.isEmpty())
            radiRev::SetLibraryFolder(c.libraryFolder);
        calls().clear();
        boxes.clear();
        importFile(c.file);
        // Restored before the checks, since a failed ASSERT leaves the test at once and the
        // setting would carry over into later tests.
        radiRev::SetLibraryFolder(QStringLiteral(COMMON_LIBRARY_FOLDER));

        EXPECT_EQ(calls(), QStringList());
        ASSERT_EQ(boxes.boxes().size(), 1);
        if (c.text.isEmpty())
            EXPECT_TRUE(boxes.boxes()[0].text.startsWith(c.prefix)) << qPrintable(boxes.boxes()[0].text);
        else
            EXPECT_EQ(boxes.boxes()[0].text, c.text);
        // With a prefix this asks for some detail after it; without one it just asks for a text
        // that is not empty.
        EXPECT_GT(boxes.boxes()[0].text.size(), c.prefix.size());
        EXPECT_EQ(boxes.boxes()[0].caption, c.caption);
        EXPECT_EQ(boxes.boxes()[0].flags, 48);
        expectRestored();
        EXPECT_EQ(assignments(), untouched);
    }
}

// Workbooks of other writers (tests/fixtures/workbooks): the host gets exactly the texts the
// cells show, formula results included; an error result in a row that would be sent refuses
// the file with the cell named.
TEST_F(TradeImportTest, WorkbooksOfOtherWritersSendTheTextsTheCellsShow)
{
    // The values are inserted as they are, so this helper suits only texts without characters that
    // need escaping.
    const auto item = [](const char* cjbm, const char* tzlx, const char* mbb, const char* ccfl) {
        return QStringLiteral("<Item rq=\"2024-03-20\" cjbm=\"%1\" tzlx=\"%2\" ztbh=\"2\" mbb=\"%3\" ccfl=\"%4\"/>")
            .arg(QLatin1String(cjbm), QLatin1String(tzlx), QString::fromUtf8(mbb), QLatin1String(ccfl));
    };
    // Seven rows for five trades: IMP-1 and IMP-2 occur twice and are sent twice, which is why the
    // box reports 7. The fifth cells vary in kind: long numbers, fractions, a truth value, a date
    // with time and rich text.
    const QString written = item("IMP-1", "5", "100000000000000", "103") + item("IMP-2", "0", "0.1", "0")
        + item("IMP-3", "0", "20261221000123", "0") + item("IMP-4", "0", "99.99", "0") + item("IMP-9", "0", "TRUE", "0")
        + item("IMP-1", "5", "2024-03-20 09:30:15", "103") + item("IMP-2", "0", "富文本", "0");
    const QString formulas = item("IMP-1", "5", "42", "103") + item("IMP-2", "0", "M1", "0") + item("IMP-3", "0", "TRUE", "0")
        + item("IMP-4", "0", "2024-03-20 09:30:15", "0") + item("IMP-9", "0", "0.25", "0");
    // The same expected items serve files from different writers and formats, so a difference
    // between the readers shows up as a failing case.
    const struct {
        const char* file;
        QString items;
        int count;
    } cases[] = {
        {"xlwt-import.xls", written, 7},
        {"libreoffice-resaved.xls", written, 7},
        {"libreoffice-formulas.xls", formulas, 5},
        {"gnumeric-excel95.xls", formulas, 5},
        {"libreoffice-import.xlsx", written, 7},
        {"libreoffice-import-formulas.xlsx", formulas, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = fixtureCopy(c.file);
        calls().clear();
        boxes.clear();
        importFile(file);
        EXPECT_EQ(importCalls(), QStringList{ImportParamText(c.items)});
        expectOneBox(success(c.count), ImportCaption);
        expectRestored();
    }

    // A formula whose result is an error has no text that could be sent, so the file is refused
    // while it is being read, and nothing reaches the host.
    for (const char* error : {"libreoffice-formula-error.xls", "libreoffice-import-formula-error.xlsx"}) {
        SCOPED_TRACE(error);
        const QString refused = fixtureCopy(error);
        calls().clear();
        boxes.clear();
        importFile(refused);
        EXPECT_EQ(calls(), QStringList());
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("D7 单元格是公式"))) << qPrintable(boxes.boxes()[0].text);
        EXPECT_EQ(boxes.boxes()[0].caption, ReadCaption);
        expectRestored();
    }
}

TEST_F(TradeImportTest, AHostRefusalChangesNothingAndReloadsNothing)
{
    // The first row alone would be importable. Together with the unknown trade it must be refused
    // too, so a partial import would show in the assignments of IMP-1.
    const QString file = workbook({
        {{"@2024-03-20", "IMP-1", "#0", "#2", "A", "#0"}},
        {{"@2024-03-20", "NO-SUCH-TRADE", "#0", "#2", "B", "#0"}},
    });
    struct Case {
        const char* name;
        bool silentHost;
    };
    for (const Case& c : {Case{"unknown trade", false}, Case{"no text", true}}) {
        SCOPED_TRACE(c.name);
        QString waitAtCall;
        bool hourglassAtCall = false;
        if (c.silentHost) {
            // Runs in the middle of the host call, the one moment at which the sending text and
            // the wait cursor can be observed. It writes to variables of this loop pass, so it is
            // removed right after the import.
            tamper(QStringLiteral("DataSperateImport"), [&](QVariant&, QString&) {
                for (const QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->objectName() == QLatin1String("WaitForm") && w->isVisible())
                        waitAtCall = w->findChild<QLabel*>(QStringLiteral("WaitFormMessage"))->text();
                }
                hourglassAtCall = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                // Fails without giving a message, which forces the form to supply a text of its
                // own.
                return -1;
            });
        }
        calls().clear();
        boxes.clear();
        importFile(file);
        clearTampering();

        EXPECT_EQ(importCalls().size(), 1);
        // A single call in the record is the refused import; a second one would be the reload that
        // belongs to success.
        EXPECT_EQ(calls().size(), 1) << "the list was reloaded";
        ASSERT_EQ(boxes.boxes().size(), 1);
        const QString text = boxes.boxes()[0].text;
        if (c.silentHost) {
            EXPECT_EQ(text, QStringLiteral("导入拆分数据失败：主机没有说明原因。"));
            EXPECT_EQ(waitAtCall, SendWait);
            EXPECT_TRUE(hourglassAtCall);
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("NO-SUCH-TRADE"))) << qPrintable(text);
        }
        EXPECT_EQ(boxes.boxes()[0].caption, ImportCaption);
        EXPECT_EQ(boxes.boxes()[0].flags, 48);
        expectRestored();
        EXPECT_EQ(assignments(), untouched);
    }
}

TEST_F(TradeImportTest, LineBreaksAndTabsInsideACellReachTheHistoryUnchanged)
{
    // XML turns raw tabs and line breaks in an attribute into blanks when it is read. They must
    // therefore travel as the character references 13, 10 and 9.
    const QString mbb = QStringLiteral("第一行\r\n第二行\t尾");
    importFile(workbook({{{"@2024-03-20", "IMP-1", "#0", "#2", mbb, "#0"}}}));
    expectOneBox(success(1), ImportCaption);
    ASSERT_EQ(importCalls().size(), 1);
    EXPECT_TRUE(importCalls()[0].contains(QStringLiteral("mbb=\"第一行&#13;&#10;第二行&#9;尾\""))) << qPrintable(importCalls()[0]);
    // Reads back what the backend stored, so the text is followed through escaping, parsing and
    // saving.
    backend::Statement history(db(), "SELECT vc_mbb FROM bank_trade_history WHERE sn = ?1");
    history.bind(1, sns[0]);
    ASSERT_TRUE(history.step());
    EXPECT_EQ(history.text(0), mbb);
}

// A recordset of six text columns A to F holding the table's rows.
ado::RecordsetPtr textTable(const QList<QStringList>& table)
{
    // Feeds ReadImportItems without a file or a form. Each row of the table needs six strings, one
    // for each column.
    std::vector<ado::FieldDef> fields;
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        fields.push_back(testfields::field(name, ado::adVarWChar));
    const auto store = std::make_shared<ado::RowStore>(fields);
    for (const QStringList& row : table) {
        store->beginRow();
        for (int c = 0; c < 6; ++c)
            store->setString(c, row[c]);
        store->endRow();
    }
    return ado::Recordset::create(store);
}

TEST(TradeImportItems, ANulInAUsableRowRefusesTheImportNamingTheRow)
{
    // A NUL in the skipped second row (its fifth cell is empty) and in the usable third.
    const QString withNul = QStringLiteral("C") + QChar(0) + QStringLiteral("D");
    // The skipped row does not count: the third table row is the second usable one, so the message
    // says row 2. The NUL in the skipped row must not cause an error, or the message would name
    // IMP-2.
    const QList<QStringList> table{{"2024-03-20", "IMP-1", "0", "2", "A", "0"}, {withNul, "IMP-2", "0", "2", "", "0"},
        {"2024-03-20", "IMP-3", "0", "2", withNul, "0"}};
    const ado::RecordsetPtr rows = textTable(table);
    try {
        ReadImportItems(*rows);
        // Reached only if no error was thrown, which would mean that the NUL had passed.
        ADD_FAILURE() << "a NUL was imported";
    } catch (const ado::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("第 2 条可导入的数据（成交编号 IMP-3）的第 5 列含有 NUL 字符")))
            << qPrintable(e.message());
    }
}

// Rows of plain codes are written a block of characters at a time, the others value by value:
// both give the same item text, whatever the lengths, the blanks, and where in the column's
// texts a value lies (the last row ends them).
TEST(TradeImportItems, PlainAndOtherRowsGiveTheSameItems)
{
    // Eight rows, of which IMP-6 is dropped for its blank fifth cell. The blank and the tab around
    // 2024-03-21 are trimmed, but the tab inside a value is kept. The emoji takes two UTF-16
    // units, which must stay together.
    const QList<QStringList> table{
        {"2024-03-20", "IMP-1", "0", "2", "A", "0"},
        {" 2024-03-21\t", "YH20240102000000000000000000000000000001", "5", "2", "x", "103"},
        {"2024-03-20", "A&B<C>", "0", "2", "\"q\" 'a'", "0"},
        {"2024-03-20", "IMP-4", "0", "2", QString::fromUtf8("银行间"), "0"},
        {"2024-03-20", "IMP-5", "0", "2", "a\tb", "0"},
        {"2024-03-20", "IMP-6", "0", "2", " ", "0"},
        {"2024-03-20", "IMP-8", "0", "2", QString::fromUtf8("银行间\xF0\x9F\x98\x80"), QString::fromUtf8("货币")},
        {"2024-03-20", "IMP-7", "0", "2", "1234567890123456", "203"},
    };
    const TImportItems items = ReadImportItems(*textTable(table));
    EXPECT_EQ(items.count, 7);
    // Compared as UTF-8 bytes, with the items in table order: IMP-8 comes before IMP-7, as in the
    // input.
    EXPECT_EQ(items.text.toStdString(),
        "<Item rq=\"2024-03-20\" cjbm=\"IMP-1\" tzlx=\"0\" ztbh=\"2\" mbb=\"A\" ccfl=\"0\"/>"
        "<Item rq=\"2024-03-21\" cjbm=\"YH20240102000000000000000000000000000001\" tzlx=\"5\" ztbh=\"2\" mbb=\"x\" ccfl=\"103\"/>"
        "<Item rq=\"2024-03-20\" cjbm=\"A&amp;B&lt;C&gt;\" tzlx=\"0\" ztbh=\"2\" mbb=\"&quot;q&quot; &apos;a&apos;\" ccfl=\"0\"/>"
        "<Item rq=\"2024-03-20\" cjbm=\"IMP-4\" tzlx=\"0\" ztbh=\"2\" mbb=\"银行间\" ccfl=\"0\"/>"
        "<Item rq=\"2024-03-20\" cjbm=\"IMP-5\" tzlx=\"0\" ztbh=\"2\" mbb=\"a&#9;b\" ccfl=\"0\"/>"
        "<Item rq=\"2024-03-20\" cjbm=\"IMP-8\" tzlx=\"0\" ztbh=\"2\" mbb=\"银行间\xF0\x9F\x98\x80\" ccfl=\"货币\"/>"
        "<Item rq=\"2024-03-20\" cjbm=\"IMP-7\" tzlx=\"0\" ztbh=\"2\" mbb=\"1234567890123456\" ccfl=\"203\"/>");
}

TEST_F(TradeImportTest, ASettingsFileThatCannotBeWrittenStopsTheImportAtTheHostsErrorReport)
{
    const QString file = workbook({{{"@2024-03-20", "IMP-1", "#0", "#2", "A", "#0"}}});
    // A folder in the place of the settings file makes every attempt to write the file fail.
    ASSERT_TRUE(QDir().mkdir(IniFilename()));
    importFile(file);
    deliverPostedEvents();
    // Removed before the checks, because TearDown deletes only a file of that name and would leave
    // the folder behind.
    QDir().rmdir(IniFilename());

    // The error goes to the host's report and not into a message box. As no call was recorded, the
    // value must be stored before the items are sent.
    EXPECT_EQ(takeReportedErrors().size(), 1);
    EXPECT_EQ(calls(), QStringList());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    expectRestored();
    EXPECT_EQ(assignments(), untouched);
}

TEST_F(TradeImportTest, NothingHappensWithoutAnAccountSetOrAFile)
{
    // First a cancelled dialog: it was shown, but nothing may follow from it.
    importFile(QString());
    EXPECT_TRUE(dialogShown);

    form->cb_ztbh->setCurrentIndex(-1);
    calls().clear();
    // Here the answer is a trap: a dialog that should not appear fails the test and is closed at
    // once, so the click cannot block.
    answerModal<QFileDialog>(
        form.get(), [](QFileDialog* dialog) {
            ADD_FAILURE() << "a file dialog was shown";
            dialog->reject();
        },
        50);
    QTest::mouseClick(form->btnImport, Qt::LeftButton);
    // Gives a dialog that might open late the time to appear before the result is judged.
    QTest::qWait(100);

    EXPECT_EQ(calls(), QStringList());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // Neither attempt got as far as a file, so the settings hold no value.
    EXPECT_EQ(storedExtension(), QStringLiteral("<none>"));
    expectRestored();
}

} // namespace
