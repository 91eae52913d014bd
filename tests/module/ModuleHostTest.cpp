// The host application with the real module, as a user starts it: a separate process on a fresh
// demo database, leaving a screenshot; unattended runs that meet errors end and say so.

#include "installation/backend/HostDatabase.h"
#include "installation/backend/SqliteDb.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The outcome of one host process. The code stays at -1 when the process crashed or did not end in
// time, which no test accepts as a result.
struct HostRun {
    int exitCode = -1;
    QString err;
};

// Each test gets a temporary folder with its own demo database, removed again with the fixture.
// Changes to the data are made by exec before run starts the host, and the tests judge by exit
// code, error output and picture.
class ModuleHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Called for its effect: it creates the demo database for 15 March 2024. The returned
        // connection is not kept, since the host process opens the file itself.
        backend::openHostDatabase(database(), backend::DemoOptions{QDate(2024, 3, 15)});
    }

    QString database() const { return m_dir.filePath(QStringLiteral("host.db")); }
    QString shot(const QString& name) const { return m_dir.filePath(name + QStringLiteral(".png")); }
    void exec(const char* sql) { backend::openHostDatabase(database())->exec(sql); }

    static HostRun run(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the host draw its windows on a machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(FUNDHOST),
            QStringList{"--library-folder", QStringLiteral(MODULE_FOLDER)} + arguments);
        HostRun result;
        // A host waiting for input would never end, so after 60 seconds the run counts as failed.
        // It is killed and then waited for, so that no process outlives its QProcess object.
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "the run did not end: " << qPrintable(arguments.join(QLatin1Char(' ')));
            process.kill();
            process.waitForFinished();
            return result;
        }
        // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to
        // -1.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(ModuleHostTest, SplitAndImportCanBePressedOnlyByAUserWithTheSplitRight)
{
    struct Case {
        const char* user;
        const char* buttons; // as the picture's description names them
    };
    // The picture carries a text naming the visible buttons, with 不可用 after the disabled ones.
    // Comparing it checks the toolbar without looking at pixels: for lina it is split and import
    // that are marked.
    const Case cases[] = {
        {"zhangwei", "拆分、刷新、导出、导入、打印、关闭"},
        {"lina", "拆分（不可用）、刷新、导出、导入（不可用）、打印、关闭"},
    };
    for (const Case& c : cases) {
        const QString picture = shot(QLatin1String(c.user));
        const HostRun result = run({"--db", database(), "--user", QLatin1String(c.user), "--screenshot", picture});
        EXPECT_EQ(result.exitCode, 0) << c.user << ": " << qPrintable(result.err);
        EXPECT_FALSE(result.err.contains(QStringLiteral("错误"))) << qPrintable(result.err);
        const QImage image(picture);
        ASSERT_FALSE(image.isNull()) << c.user;
        EXPECT_GE(image.width(), 800);
        EXPECT_EQ(image.text(QStringLiteral("Description")), QString::fromUtf8(c.buttons)) << c.user;
    }
}

TEST_F(ModuleHostTest, TheSplitSceneShowsTheDialogOverTheListAndNeedsTheRight)
{
    const QString list = shot(QStringLiteral("list"));
    const QString split = shot(QStringLiteral("split"));
    // The plain list picture is the measure for the scene: the same size but different content
    // means that the dialog was drawn over the window.
    const HostRun plain = run({"--db", database(), "--screenshot", list});
    ASSERT_EQ(plain.exitCode, 0) << qPrintable(plain.err);
    const HostRun shown = run({"--db", database(), "--screenshot", split, "--show", "split"});
    EXPECT_EQ(shown.exitCode, 0) << qPrintable(shown.err);
    ASSERT_FALSE(QImage(split).isNull());
    EXPECT_EQ(QImage(split).size(), QImage(list).size());
    EXPECT_NE(QImage(split), QImage(list)) << "the dialog is in the picture";

    const HostRun refused = run({"--db", database(), "--user", "lina", "--screenshot", shot(QStringLiteral("lina")), "--show", "split"});
    // A scene refused for lack of the right ends with 1, while a scene name the host does not know
    // is a command-line mistake and ends with 2.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("拆分"))) << qPrintable(refused.err);

    const HostRun unknown = run({"--db", database(), "--screenshot", split, "--show", "calendar"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("list"))) << "names the scenes: " << qPrintable(unknown.err);
}

TEST_F(ModuleHostTest, ThePreviewScenePicturesThePrintPreviewForAnyUser)
{
    const QString list = shot(QStringLiteral("list"));
    ASSERT_EQ(run({"--db", database(), "--screenshot", list}).exitCode, 0);
    // Unlike the split scene, the preview has to work for the user without the split right as
    // well.
    for (const char* user : {"zhangwei", "lina"}) {
        const QString preview = shot(QStringLiteral("preview-") + QLatin1String(user));
        const HostRun result = run({"--db", database(), "--user", QLatin1String(user), "--screenshot", preview, "--show", "preview"});
        EXPECT_EQ(result.exitCode, 0) << user << ": " << qPrintable(result.err);
        const QImage image(preview);
        ASSERT_FALSE(image.isNull()) << user;
        EXPECT_NE(image.size(), QImage(list).size()) << "the preview alone, not the window";
    }
}

TEST_F(ModuleHostTest, AnUnattendedRunWhoseFirstListFailsEndsWithTheErrorReported)
{
    // With the table renamed, the first list query fails while the host is starting. No one is
    // there to close a message, so the run must end by itself.
    exec("ALTER TABLE bank_trade RENAME TO bank_trade_elsewhere");
    const HostRun result = run({"--db", database(), "--screenshot", shot(QStringLiteral("failed"))});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("获取数据错误"))) << qPrintable(result.err);
}

TEST_F(ModuleHostTest, AnUnreadableDatabaseDateIsAReportedErrorOfAnUnattendedRun)
{
    // The text someday cannot be read as a date. The host reports it and exits with 1, yet still
    // takes its picture.
    exec("UPDATE sys_setting SET vc_value = 'someday' WHERE vc_key = 'DatabaseDate'");
    const HostRun result = run({"--db", database(), "--screenshot", shot(QStringLiteral("clock"))});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("someday"))) << qPrintable(result.err);
    EXPECT_FALSE(QImage(shot(QStringLiteral("clock"))).isNull()) << "the run goes on with the local clock";
}

TEST_F(ModuleHostTest, TheCommandLineSpeaksChinese)
{
    const HostRun help = run({"--db", database(), "--no-such-option"});
    EXPECT_EQ(help.exitCode, 2);
    EXPECT_TRUE(help.err.contains(QStringLiteral("未知选项"))) << qPrintable(help.err);
}

} // namespace
