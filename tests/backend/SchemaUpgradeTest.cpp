#include "BackendFixture.h"

#include "installation/backend/Schema.h"
#include "installation/backend/SqliteDb.h"

namespace {

int userVersion(backend::SqliteDb& db)
{
    backend::Statement query(db, "PRAGMA user_version");
    query.step();
    return query.int32(0);
}

TEST(BackendSchemaUpgradeTest, DatabaseOfTheFirstVersionGainsTheImportColumnAndKeepsItsRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v1.db"));
    int history = 0;
    {
        auto db = backend::openHostDatabase(path, backend::DemoOptions{DemoDay});
        db->exec("ALTER TABLE bank_trade_history DROP COLUMN vc_mbb; PRAGMA user_version = 1;");
        backend::Statement count(*db, "SELECT count(*) FROM bank_trade_history");
        count.step();
        history = count.int32(0);
    }
    auto db = backend::openHostDatabase(path);
    EXPECT_EQ(userVersion(*db), backend::SchemaVersion);
    backend::Statement rows(*db, "SELECT count(*), count(vc_mbb) FROM bank_trade_history");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.int32(0), history);
    EXPECT_EQ(rows.int32(1), 0);

    backend::HostBackend backend(*db);
    QVariant result;
    QString error;
    const QString number = QStringLiteral("CBT") + DemoDay.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000001");
    const QString param = QStringLiteral("<param > <Item rq=\"%1\" cjbm=\"%2\" tzlx=\"0\" ztbh=\"1\" mbb=\"M\" ccfl=\"0\"/></param>")
                              .arg(DemoDay.toString(Qt::ISODate), number);
    ASSERT_EQ(backend.call(1, QStringLiteral("DataSperateImport"), param, result, error), 0) << qPrintable(error);
    backend::Statement kept(*db, "SELECT vc_mbb FROM bank_trade_history ORDER BY l_id DESC LIMIT 1");
    ASSERT_TRUE(kept.step());
    EXPECT_EQ(kept.text(0), QStringLiteral("M"));
}

} // namespace
