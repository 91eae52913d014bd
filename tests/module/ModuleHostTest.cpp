// The host application with the real module, as a user starts it: a separate process on a fresh
// demo database, leaving a screenshot.

#include "installation/backend/HostDatabase.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ModuleHostTest, TheHostShowsTheModuleForUsersWithAndWithoutTheSplitRight)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath(QStringLiteral("host.db"));
    backend::openHostDatabase(database, backend::DemoOptions{QDate(2024, 3, 15)});
    for (const char* user : {"zhangwei", "lina"}) {
        const QString shot = dir.filePath(QStringLiteral("%1.png").arg(QLatin1String(user)));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(FUNDHOST),
            {"--db", database, "--user", QLatin1String(user), "--library-folder", QStringLiteral(MODULE_FOLDER), "--screenshot", shot});
        ASSERT_TRUE(process.waitForFinished(60000)) << user;
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << user;
        EXPECT_EQ(process.exitCode(), 0) << user << ": " << qPrintable(err);
        EXPECT_FALSE(err.contains(QStringLiteral("错误"))) << qPrintable(err);
        const QImage image(shot);
        ASSERT_FALSE(image.isNull()) << user;
        EXPECT_GE(image.width(), 800);
    }
}

} // namespace
