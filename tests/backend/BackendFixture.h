#pragma once
// A demo database in a temporary folder, its backend, and helpers that call a method and read
// the answer back as a recordset.

#include "platform/ado/Recordset.h"
#include "tests/support/TemporaryHostDatabase.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>

#include <gtest/gtest.h>

inline const QDate DemoDay(2024, 3, 15);

struct Answer {
    int status = 0;
    QVariant result;
    QString error;
    ado::RecordsetPtr rows; // the result read back when the call succeeded
};

class BackendFixture : public ::testing::Test {
protected:
    QString path() const { return m_host.path(); }
    backend::SqliteDb& db() { return m_host.db(); }
    backend::HostBackend& backend() { return m_host.backend(); }

    Answer call(const QString& method, const QString& param, int userId = 1);
    // The values of one field over all rows, as text ("" for null).
    static QStringList column(const ado::RecordsetPtr& rows, const char* field);

    // Adds a trade that only the test knows, with the key fields it asks for.
    int addTrade(QDate day, int type, int accountSet, const QString& number);

private:
    TemporaryHostDatabase m_host{backend::DemoOptions{DemoDay}};
};

QString listParam(int fundId, QDate day, int type);
QByteArray fileBytes(const QString& path);
