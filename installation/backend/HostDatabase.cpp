#include "installation/backend/HostDatabase.h"

#include "installation/backend/DemoData.h"
#include "installation/backend/PgSchema.h"
#include "installation/backend/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace backend {

namespace {

void configure(SqliteDb& db)
{
    db.exec("PRAGMA foreign_keys = ON");
}

// The host's connection keeps its rollback journal from one write to the next and overwrites
// it, where by default each write creates the file and deletes it: the same journal and the
// same syncs, without the file system allocating and freeing the blocks of a large write's
// journal every time (a fifth of the write of a whole day's trades). A journal grown past the
// limit by a larger write is cut back to it afterwards. Not for a file being built, which is
// renamed: its journal would stay behind under the old name.
void keepJournal(SqliteDb& db)
{
    db.exec("PRAGMA journal_mode = PERSIST");
    db.exec("PRAGMA journal_size_limit = 67108864");
}

// The half-built file goes away whatever happens; after the rename there is nothing to remove.
class BuildingFile {
public:
    explicit BuildingFile(const QString& path)
        : m_path(path)
    {
    }
    ~BuildingFile() { QFile::remove(m_path); }
    BuildingFile(const BuildingFile&) = delete;
    BuildingFile& operator=(const BuildingFile&) = delete;

private:
    QString m_path;
};

void createDatabase(const QString& path, const DemoOptions& demo)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        throw DatabaseError(QStringLiteral("无法创建数据库所在的文件夹“%1”").arg(target.absolutePath()));
    const QString building = path + QStringLiteral(".creating-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(building);
    const BuildingFile cleanup(building);
    {
        SqliteDb db(building, SqliteDb::Mode::Create);
        // Pages of 16 KiB, where SQLite's default is 4: a write that changes a day's trades
        // journals, writes and syncs a quarter as many pages for the same bytes, and a list
        // reads a quarter as many (a split of 100,000 trades about a fifth faster). Only a
        // new file takes it; an existing one keeps the size it was made with.
        db.exec("PRAGMA page_size = 16384");
        configure(db);
        Transaction transaction(db);
        createSchema(db);
        fillDemoData(db, demo.databaseDate.isValid() ? demo.databaseDate : QDate::currentDate());
        transaction.commit();
    }
    // rename never replaces an existing file: another process that created it first wins.
    if (!QFile::rename(building, path) && !QFileInfo::exists(path))
        throw DatabaseError(QStringLiteral("无法创建数据库文件“%1”").arg(path));
}

// Only the schema's owner may change it; a clerk's host is told why it cannot start.
void upgradeServerSchema(PgDatabase& db, int version)
{
    try {
        upgradePgSchema(db, version);
    } catch (const DatabaseError& error) {
        throw DatabaseError(QStringLiteral("数据库“%1”的结构版本为 %2，需要由它的所有者升级到版本 %3，未作任何修改：%4")
                                .arg(db.name())
                                .arg(version)
                                .arg(SchemaVersion)
                                .arg(error.message()));
    }
}

} // namespace

std::unique_ptr<SqliteDb> openHostDatabase(const QString& path, const DemoOptions& demo)
{
    if (!QFileInfo::exists(path))
        createDatabase(path, demo);
    else if (!QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("“%1”不是文件，不能作为数据库打开").arg(path));
    int version = 0;
    {
        // Looked at read-only first, so a foreign file is never touched.
        SqliteDb probe(path, SqliteDb::Mode::ReadOnly);
        version = checkSchemaMarker(probe);
    }
    auto db = std::make_unique<SqliteDb>(path, SqliteDb::Mode::ReadWrite);
    configure(*db);
    keepJournal(*db);
    if (version < SchemaVersion) {
        Transaction transaction(*db);
        // Another process may have upgraded it since the probe.
        const int current = checkSchemaMarker(*db);
        if (current < SchemaVersion)
            upgradeSchema(*db, current);
        transaction.commit();
    }
    return db;
}

std::unique_ptr<PgDatabase> openServerDatabase(const QString& connection, bool initDemo, const DemoOptions& demo)
{
    auto db = std::make_unique<PgDatabase>(connection);
    {
        Transaction transaction(*db);
        // Two hosts starting on an empty database at once: the second waits, then finds ours.
        db->exec(QByteArray("SELECT pg_advisory_xact_lock(" + QByteArray::number(ApplicationId) + ")").constData());
        const int version = pgSchemaVersion(*db);
        if (version == 0)
            createPgSchema(*db);
        else if (version < SchemaVersion)
            upgradeServerSchema(*db, version);
        if (initDemo) {
            Statement filled(*db, "SELECT count(*) FROM account_set");
            filled.step();
            if (filled.int64(0) > 0)
                throw DatabaseError(QStringLiteral("数据库“%1”已有数据，未写入演示数据，未作任何修改。").arg(db->name()));
            fillDemoData(*db, demo.databaseDate.isValid() ? demo.databaseDate : QDate::currentDate());
        }
        transaction.commit();
    }
    return db;
}

std::unique_ptr<Database> openDatabase(const QString& target, bool initDemo, const DemoOptions& demo)
{
    if (PgDatabase::isConnectionString(target))
        return openServerDatabase(target, initDemo, demo);
    return openHostDatabase(target, demo);
}

} // namespace backend
