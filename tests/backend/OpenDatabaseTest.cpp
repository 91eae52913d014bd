/*
 * Checks what openHostDatabase does with the path it is given. Files that aren't this system's
 * database and a folder must raise DatabaseError, and the files must stay byte for byte as they
 * were. A missing file is created together with its folders and filled with demo data, and opening
 * it again must find the same rows.
 */
#include "BackendFixture.h"

#include "installation/backend/Schema.h"

#include "platform/ado/RowsetXml.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT leaves only this helper and not the test that called it; it also requires
    // the function to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The QFile closes when the function returns, which flushes the bytes before the test reads
    // them back.
    file.write(bytes);
}

void writeSqlite(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(BackendOpenDatabaseTest, ForeignFilesAreReportedAndLeftAsTheyWere)
{
    struct Case {
        const char* name;
        const char* says;
    };
    // The "newer" file carries the right application id, so it passes as this system's database
    // and is refused for its user_version of 99 alone.
    const Case cases[] = {
        {"text", "不是可读的数据库文件"},
        {"empty", "不是本系统的数据库"},
        {"other-sqlite", "不是本系统的数据库"},
        {"newer", "版本为 99"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".db"));
        const QString name = QString::fromLatin1(c.name);
        if (name == QLatin1String("text"))
            writeFile(path, "Name,Amount\n债券,100\n");
        else if (name == QLatin1String("empty"))
            writeFile(path, QByteArray());
        else if (name == QLatin1String("other-sqlite"))
            writeSqlite(path, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');");
        else
            writeSqlite(path, QByteArray("CREATE TABLE t (x); PRAGMA application_id = " + QByteArray::number(backend::ApplicationId) + "; PRAGMA user_version = 99;").constData());
        const QByteArray before = fileBytes(path);
        // The folder's listing is kept too, so that a side file left by the attempt, such as a
        // journal, is noticed.
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

        try {
            backend::openHostDatabase(path);
            ADD_FAILURE() << c.name << " was opened";
        } catch (const backend::DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.name << ": " << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(path)) << qPrintable(e.message());
        }
        EXPECT_EQ(fileBytes(path), before) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore) << c.name;
    }
}

TEST(BackendOpenDatabaseTest, FolderIsNotADatabase)
{
    QTemporaryDir dir;
    EXPECT_THROW(backend::openHostDatabase(dir.path()), backend::DatabaseError);
}

TEST(BackendOpenDatabaseTest, MissingFileIsCreatedWithItsFolderOnceAndReopened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/folder/host.db"));
    auto count = [](backend::SqliteDb& db) {
        backend::HostBackend backend(db);
        QVariant result;
        QString error;
        EXPECT_EQ(backend.call(1, QStringLiteral("bank_DataSeperate_List"), listParam(0, DemoDay, 1), result, error), 0)
            << qPrintable(error);
        return ado::readRowsetXml(result.toString())->recordCount();
    };
    int first = 0;
    {
        // The block closes the database before the folder is listed, so host.db must be the only
        // file left in it.
        auto db = backend::openHostDatabase(path, backend::DemoOptions{DemoDay});
        first = count(*db);
    }
    EXPECT_GT(first, 0);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("new/folder"))).entryList(QDir::Files), QStringList{"host.db"});
    // A different demo day is passed on purpose: the count for the first day must stay the same,
    // as the options must not refill a file that already exists.
    auto reopened = backend::openHostDatabase(path, backend::DemoOptions{DemoDay.addDays(3)});
    EXPECT_EQ(count(*reopened), first);
}

} // namespace
