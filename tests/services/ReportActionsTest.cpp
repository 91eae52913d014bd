// The report actions: their messages, the export's file dialog and the read-only attribute,
// against a report library with chosen answers, a folder without one, and the real one.

#include "host/Vnwinutils.h"
#include "installation/radiRev/BusinessBackend.h"
#include "services/vnExportUtils_NEW.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ReportFixture.h"

#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace reportstest;

// Leaves out every write permission, so WriteOwner on a file tells whether an action has cleared
// the read-only state.
constexpr auto ReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Starts each test with the fake report library and an empty temporary folder. The fake answers
// from properties set on the action and notes its calls there, so tests talk to it through the
// action object alone. Message boxes are read back from the recorder.
class ReportActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        radiRev::SetLibraryFolder(QStringLiteral(FAKE_REPORT_FOLDER));
        form.resize(400, 300);
    }

    // Creates the file with some content. The permissions are set last, because a file that is
    // already read-only could not be opened for writing.
    QString existingFile(const QString& name, QFileDevice::Permissions permissions)
    {
        const QString file = dir.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
        f.close();
        QFile::setPermissions(file, permissions);
        return file;
    }

    // Fails the test if a file dialog shows up, and closes it.
    void forbidFileDialog(QObject* context)
    {
        answerModal<QFileDialog>(
            context, [](QFileDialog* dialog) {
                ADD_FAILURE() << "a file dialog was shown";
                dialog->reject();
            },
            100);
    }

    QTemporaryDir dir;
    QWidget form;
    vnMsgBoxRecorder boxes;
};

TEST_F(ReportActionsTest, WithoutReportViewTheActionSaysSoAndCallsNothing)
{
    // The vector owns the actions although they also have the form as parent. It is destroyed
    // before the form, and a QObject leaves its parent when deleted, so nothing is deleted twice.
    std::vector<std::unique_ptr<TRepExportAction>> actions;
    actions.push_back(std::make_unique<TRepExportExcel>(&form));
    actions.push_back(std::make_unique<TRepPrintAction>(&form));
    for (const auto& action : actions) {
        action->setProperty("DefaultFile", dir.filePath(QStringLiteral("a.xls")));
        // The first pass has had no view set at all. The second sets one that is destroyed at the
        // end of the inner block, so the action must notice that its view is gone and not use the
        // old pointer.
        for (bool viewDestroyed : {false, true}) {
            if (viewDestroyed) {
                auto view = std::make_unique<QWidget>();
                action->SetReportView(view.get());
            }
            boxes.clear();
            action->trigger();
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].text,
                QString::fromLatin1(action->metaObject()->className()) + QStringLiteral(":未对ReportView赋值，程序调用失败。"));
            EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("调用失败"));
            EXPECT_EQ(boxes.boxes()[0].flags, 16);
            // The fake library sets this property on its first call, so an invalid value proves
            // that it was not reached.
            EXPECT_FALSE(action->property("called").isValid());
        }
    }
}

TEST_F(ReportActionsTest, LibraryAnswersBecomeMessages)
{
    // One row gives the library's answer and what both actions should show for it. The texts
    // differ between the actions only when the library cannot be loaded, as that message names the
    // function.
    struct Case {
        const char* folder; // nullptr: the fake library
        bool result;
        QString error;
        QString excelText; // expected box texts; null: no box
        QString printText;
        int flags;
    };
    QTemporaryDir noLibrary;
    // Flags are 16 for a missing library and 48 for a failure it reports. An error text that comes
    // with a successful result is not shown.
    const Case cases[] = {
        {"", false, {}, QStringLiteral("无法载入动态库zaZovudo.dll中的ReportToExcel函数"),
            QStringLiteral("无法载入动态库zaZovudo.dll中的ReportPrint函数"), 16},
        {nullptr, false, QStringLiteral("磁盘已满"), QStringLiteral("磁盘已满"), QStringLiteral("磁盘已满"), 48},
        {nullptr, false, QString(), QStringLiteral(""), QStringLiteral(""), 48}, // shown also when empty
        {nullptr, true, QStringLiteral("ignored"), QString(), QString(), 0},
    };
    QWidget view;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString() + (c.folder ? " no library" : ""));
        // The folder text in a row is just a marker: any non-null value selects the empty
        // temporary folder.
        radiRev::SetLibraryFolder(c.folder ? noLibrary.path() : QStringLiteral(FAKE_REPORT_FOLDER));
        // New actions for each row, so the "called" counter starts from nothing and can be
        // compared with 1 below.
        TRepExportExcel excel(&form);
        TRepPrintAction print(&form);
        // The print action gets a caption here while the Excel action keeps the one it was
        // constructed with; both must turn up as box captions.
        print.setText(QStringLiteral("打印"));
        for (TRepExportAction* action : {static_cast<TRepExportAction*>(&excel), static_cast<TRepExportAction*>(&print)}) {
            action->setProperty("fakeResult", c.result);
            action->setProperty("fakeError", c.error);
            action->SetReportView(&view);
        }
        // With a default file and no dialog setting the export goes straight to the library, so no
        // file dialog interrupts this test.
        excel.SetDefaultFile(dir.filePath(QStringLiteral("a.xls")));
        for (const auto& [action, text, caption] :
            {std::tuple{static_cast<TRepExportAction*>(&excel), c.excelText, QStringLiteral("导出Excel")},
                std::tuple{static_cast<TRepExportAction*>(&print), c.printText, QStringLiteral("打印")}}) {
            boxes.clear();
            action->trigger();
            // Null and empty differ here: a null text expects no box, while QStringLiteral("") is
            // empty but not null and expects a box without text.
            if (text.isNull()) {
                EXPECT_TRUE(boxes.boxes().isEmpty());
            } else {
                ASSERT_EQ(boxes.boxes().size(), 1);
                EXPECT_EQ(boxes.boxes()[0].text, text);
                EXPECT_EQ(boxes.boxes()[0].caption, caption);
                EXPECT_EQ(boxes.boxes()[0].flags, c.flags);
            }
            EXPECT_EQ(action->property("called").toInt(), c.folder ? 0 : 1);
            if (!c.folder) {
                EXPECT_EQ(action->property("calledView").value<QObject*>(), &view);
            }
            // The flag must be down again after each outcome, success as well as failure.
            EXPECT_FALSE(action->ReportFlag());
        }
    }
}

TEST_F(ReportActionsTest, DefaultFileWithoutTheDialogSettingIsWrittenAsItIs)
{
    const QString file = existingFile(QStringLiteral("只读.xls"), ReadOnly);
    QWidget view;
    TRepExportExcel excel(&form);
    excel.SetReportView(&view);
    excel.SetDefaultFile(file);
    excel.setProperty("fakeResult", true);
    forbidFileDialog(&excel);
    excel.trigger();
    EXPECT_EQ(excel.property("calledFile").toString(), file);
    // Without the dialog nobody has agreed to replace the file, so the library must find it still
    // read-only, and it must stay so afterwards.
    EXPECT_FALSE(excel.property("writableAtCall").toBool());
    EXPECT_FALSE(QFile::permissions(file) & QFileDevice::WriteOwner);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(ReportActionsTest, TheFileDialogAsksForTheFile)
{
    // One row describes the action's settings, what the user does in the dialog, and the file name
    // that should reach the library.
    struct Case {
        const char* name;
        QString caption; // null: as constructed
        bool saveFileDlg;
        QString defaultFile; // relative to the folder; empty: none
        bool readOnly; // the default file exists read-only
        QString typed; // empty: cancel
        QString called; // file the library gets; empty: not called
    };
    // In the first row the typed name has no extension and the dialog's default suffix completes
    // it to 新报表.xls. The other two start from the same read-only file, once confirmed and once
    // cancelled.
    const Case cases[] = {
        {"no default file", QString(), false, QString(), false, QStringLiteral("新报表"), QStringLiteral("新报表.xls")},
        {"dialog setting, read-only file", QStringLiteral("导出"), true, QStringLiteral("旧报表.xls"), true,
            QStringLiteral("旧报表.xls"), QStringLiteral("旧报表.xls")},
        {"cancelled", QStringLiteral("导出"), true, QStringLiteral("旧报表.xls"), true, QString(), QString()},
    };
    const QStringList filters = {QStringLiteral("Excel 工作簿97-2003 (*.xls)"), QStringLiteral("Excel 工作簿 (*.xlsx)")};
    QWidget view;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRepExportExcel excel(&form);
        excel.SetReportView(&view);
        excel.setProperty("fakeResult", true);
        if (!c.caption.isNull())
            excel.setText(c.caption);
        excel.SetSaveFileDlg(c.saveFileDlg);
        // Joining an empty name to the folder would give the folder's own path, so "none" is kept
        // as a null string.
        const QString defaultFile = c.defaultFile.isEmpty() ? QString() : dir.filePath(c.defaultFile);
        // The cancelled row writes the same file again. That works because the row before it ended
        // with the file writable.
        if (c.readOnly)
            existingFile(c.defaultFile, ReadOnly);
        excel.SetDefaultFile(defaultFile);
        bool asked = false;
        bool overwriteAsked = false;
        // The answer is arranged before the trigger, since trigger returns only after the dialog
        // has closed. The lambda may therefore refer to locals of this loop pass.
        answerModal<QFileDialog>(&excel, [&](QFileDialog* dialog) {
            asked = true;
            EXPECT_EQ(dialog->windowTitle(), c.caption.isNull() ? QStringLiteral("导出Excel") : c.caption);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog->nameFilters(), filters);
            EXPECT_EQ(dialog->selectedNameFilter(), filters[0]);
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xls"));
            EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            if (!defaultFile.isEmpty()) {
                EXPECT_EQ(dialog->selectedFiles().value(0), defaultFile);
            }
            if (c.typed.isEmpty()) {
                dialog->reject();
                return;
            }
            typeFileName(dialog, dir.filePath(c.typed));
            // Accepting a name that exists opens the overwrite question inside accept, so its
            // answer has to be waiting before accept is called.
            answerModal<QMessageBox>(dialog, [&](QMessageBox* box) {
                overwriteAsked = true;
                box->button(QMessageBox::Yes)->click();
            });
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own accept checks the name
        });
        excel.trigger();
        EXPECT_TRUE(asked);
        // Just the middle row gets the question: the first names a new file and the last is
        // cancelled before any name is accepted.
        EXPECT_EQ(overwriteAsked, c.readOnly && !c.typed.isEmpty());
        // After a cancel the library was not called, so the property is missing and reads as an
        // empty string.
        EXPECT_EQ(excel.property("calledFile").toString(), c.called.isEmpty() ? QString() : dir.filePath(c.called));
        if (c.readOnly) {
            // Cleared after the user confirmed replacing it, before the library ran.
            EXPECT_EQ(excel.property("writableAtCall").toBool(), !c.called.isEmpty());
            EXPECT_EQ(bool(QFile::permissions(defaultFile) & QFileDevice::WriteOwner), !c.called.isEmpty());
        }
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
}

TEST_F(ReportActionsTest, ChoosingTheXlsxFilterGivesATypedNameThatExtension)
{
    QWidget view;
    TRepExportExcel excel(&form);
    excel.SetReportView(&view);
    excel.setProperty("fakeResult", true);
    answerModal<QFileDialog>(&excel, [&](QFileDialog* dialog) {
        // This is the object name of the type list in Qt's own file dialog; a native dialog has no
        // such child widget.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        // One step down moves from the *.xls filter, selected at first, to *.xlsx. The name typed
        // next has no extension, so the suffix must follow the chosen filter.
        QTest::keyClick(types, Qt::Key_Down);
        typeFileName(dialog, dir.filePath(QStringLiteral("列表")));
        // accept is protected in QFileDialog but public in QDialog. The cast makes it callable,
        // and the virtual call still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    excel.trigger();
    EXPECT_EQ(excel.property("calledFile").toString(), dir.filePath(QStringLiteral("列表.xlsx")));
}

TEST_F(ReportActionsTest, ActionsOfTheMainFormRunTheRealLibrary)
{
    // Replaces the fake folder chosen in SetUp, so from here the action's settings must pass
    // through to a workbook that is really written.
    radiRev::SetLibraryFolder(QStringLiteral(REPORT_LIBRARY_FOLDER));
    ReportFrame view;
    TRepExportExcel excel(&form);
    excel.setText(QStringLiteral("导出"));
    excel.SetSaveFileDlg(true);
    excel.SetShowTitle(true);
    excel.SetReportView(&view.frame);
    const QString file = dir.filePath(QStringLiteral("交易.xls"));
    answerModal<QFileDialog>(&excel, [&](QFileDialog* dialog) {
        typeFileName(dialog, file);
        static_cast<QDialog*>(dialog)->accept();
    });
    excel.trigger();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();
    // The file is read back with FreeXL, so the check does not depend on the code that wrote it.
    const FreeXlSheet sheet = readWithFreeXl(file);
    ASSERT_EQ(sheet.status, FREEXL_OK);
    // The sheet has two rows more than there are trades, and its first cell holds the title asked
    // for with SetShowTitle.
    EXPECT_EQ(sheet.rows, trades().size() + 2);
    EXPECT_EQ(sheet.cell(0, 0).text, QStringLiteral("现券买卖"));

    TRepPrintAction print(&form);
    print.SetReportView(&view.frame);
    bool previewed = false;
    // Printing opens a preview first. Rejecting it counts as a normal end, so no message box may
    // follow.
    answerModal<QDialog>(&print, [&](QDialog* dialog) {
        previewed = dialog->windowTitle() == QStringLiteral("打印预览");
        dialog->reject();
    });
    print.trigger();
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST(ReportActionsFilterTest, DialogFilterTextBecomesQtNameFilters)
{
    // Text and patterns alternate between the bars, and semicolons become spaces: 文本|*.txt;*.csv
    // turns into 文本 (*.txt *.csv).
    EXPECT_EQ(QtNameFilters(QStringLiteral("文本|*.txt;*.csv|全部|*.*")),
        (QStringList{QStringLiteral("文本 (*.txt *.csv)"), QStringLiteral("全部 (*.*)")}));
    EXPECT_TRUE(QtNameFilters(QString()).isEmpty());
}

} // namespace
