#include "installation/backend/Schema.h"

#include <iterator>

namespace backend {

namespace {

// Amounts are exact: en_sl is stored in ten-thousandths, cjje in hundredths. Dates are ISO text
// (yyyy-MM-dd, times yyyy-MM-ddTHH:mm:ss), so they compare and sort as stored.
constexpr const char* SchemaSql = R"sql(
CREATE TABLE sys_setting (
    vc_key   TEXT PRIMARY KEY,
    vc_value TEXT NOT NULL
);
CREATE TABLE account_set (
    l_ztbh  INTEGER PRIMARY KEY CHECK (l_ztbh > 0),
    vc_ztmc TEXT NOT NULL,
    l_kind  INTEGER NOT NULL CHECK (l_kind IN (1, 2))
);
CREATE TABLE app_user (
    l_id    INTEGER PRIMARY KEY,
    vc_code TEXT NOT NULL UNIQUE,
    vc_name TEXT NOT NULL
);
CREATE TABLE user_form_right (
    l_user   INTEGER NOT NULL REFERENCES app_user (l_id),
    vc_form  TEXT NOT NULL,
    l_rights INTEGER NOT NULL,
    PRIMARY KEY (l_user, vc_form)
);
CREATE TABLE user_account_set (
    l_user INTEGER NOT NULL REFERENCES app_user (l_id),
    l_ztbh INTEGER NOT NULL REFERENCES account_set (l_ztbh),
    PRIMARY KEY (l_user, l_ztbh)
);
CREATE TABLE dictionary_item (
    vc_dict TEXT NOT NULL,
    l_order INTEGER NOT NULL,
    vc_code TEXT NOT NULL,
    vc_name TEXT NOT NULL,
    PRIMARY KEY (vc_dict, l_order),
    UNIQUE (vc_dict, vc_code)
);
CREATE TABLE bank_trade (
    sn       INTEGER PRIMARY KEY,
    d_ywrq   TEXT NOT NULL,
    l_ywlb   INTEGER NOT NULL CHECK (l_ywlb BETWEEN 1 AND 5),
    l_wtztbh INTEGER NOT NULL REFERENCES account_set (l_ztbh),
    l_ztbh   INTEGER REFERENCES account_set (l_ztbh),
    l_tzlx   INTEGER,
    l_ccfl   INTEGER,
    vc_jylb  TEXT NOT NULL,
    l_sclb   INTEGER NOT NULL,
    vc_isin  TEXT NOT NULL,
    d_cjsj   TEXT NOT NULL,
    orddt    TEXT NOT NULL,
    clrdt    TEXT NOT NULL,
    vc_cjbh  TEXT NOT NULL UNIQUE,
    en_sl    INTEGER NOT NULL,
    cjje     INTEGER NOT NULL,
    vc_jyds  TEXT NOT NULL,
    vc_bz    TEXT,
    l_scale  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX bank_trade_day ON bank_trade (d_ywrq, l_ywlb, l_wtztbh);
CREATE INDEX bank_trade_day_sn ON bank_trade (d_ywrq, l_ywlb, sn);
CREATE TABLE bank_trade_history (
    l_id       INTEGER PRIMARY KEY,
    sn         INTEGER NOT NULL REFERENCES bank_trade (sn) ON DELETE CASCADE,
    l_ztbh_old INTEGER,
    l_tzlx_old INTEGER,
    l_ccfl_old INTEGER,
    l_ztbh     INTEGER,
    l_tzlx     INTEGER,
    l_ccfl     INTEGER,
    l_user     INTEGER NOT NULL REFERENCES app_user (l_id),
    d_time     TEXT NOT NULL,
    vc_source  TEXT NOT NULL CHECK (vc_source IN ('split', 'import')),
    vc_mbb     TEXT
);
CREATE INDEX bank_trade_history_sn ON bank_trade_history (sn);
CREATE TABLE account_param (
    l_ztbh  INTEGER NOT NULL REFERENCES account_set (l_ztbh),
    vc_csdm TEXT NOT NULL,
    vc_csz  TEXT NOT NULL,
    PRIMARY KEY (l_ztbh, vc_csdm)
);
CREATE TABLE sys_param_encrypt (
    vc_csdm TEXT PRIMARY KEY,
    l_jmfs  INTEGER NOT NULL,
    l_order INTEGER NOT NULL
);
)sql";

// What each version adds to the one before it, from version 2 on.
constexpr const char* UpgradeSql[] = {
    // 2: the import's fifth column, kept with the change it came with.
    "ALTER TABLE bank_trade_history ADD COLUMN vc_mbb TEXT;",
    // 3: a day's trades of one category come in trade order from the index, without a sort.
    "CREATE INDEX IF NOT EXISTS bank_trade_day_sn ON bank_trade (d_ywrq, l_ywlb, sn);",
    // 4: a server's write path only (nothing changes in a file).
    nullptr,
    // 5: a server's write function only.
    nullptr,
    // 6: a server's history and keys only.
    nullptr,
    // 7: a server's write function only.
    nullptr,
    // 8: a server's checks of the trades' account sets only.
    nullptr,
};
static_assert(std::size(UpgradeSql) == SchemaVersion - 1);

} // namespace

void createSchema(SqliteDb& db)
{
    db.exec(SchemaSql);
    db.exec(QByteArray("PRAGMA application_id = " + QByteArray::number(ApplicationId)).constData());
    db.exec(QByteArray("PRAGMA user_version = " + QByteArray::number(SchemaVersion)).constData());
}

int checkSchemaMarker(SqliteDb& db)
{
    int applicationId = 0;
    int version = 0;
    try {
        Statement app(db, "PRAGMA application_id");
        if (app.step())
            applicationId = app.int32(0);
        Statement user(db, "PRAGMA user_version");
        if (user.step())
            version = user.int32(0);
    } catch (const DatabaseError& error) {
        throw DatabaseError(QStringLiteral("“%1”不是可读的数据库文件（%2），未作任何修改。").arg(db.path(), error.message()));
    }
    if (applicationId != ApplicationId)
        throw DatabaseError(QStringLiteral("“%1”不是本系统的数据库（缺少本系统的标记），未作任何修改。").arg(db.path()));
    if (version < 1 || version > SchemaVersion)
        throw DatabaseError(QStringLiteral("数据库“%1”的结构版本为 %2，本程序只支持版本 1 到 %3，未作任何修改。")
                                .arg(db.path())
                                .arg(version)
                                .arg(SchemaVersion));
    return version;
}

const char* schemaUpgradeSql(int version)
{
    return UpgradeSql[version - 2];
}

void upgradeSchema(SqliteDb& db, int version)
{
    for (int next = version + 1; next <= SchemaVersion; ++next) {
        if (const char* sql = schemaUpgradeSql(next))
            db.exec(sql);
    }
    db.exec(QByteArray("PRAGMA user_version = " + QByteArray::number(SchemaVersion)).constData());
}

} // namespace backend
