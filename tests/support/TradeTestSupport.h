#pragma once
// The host set up as the host application sets itself up: a demo database in a temporary folder,
// its backend registered under a logged-on user, the installation's libraries in their folder,
// message boxes recorded. Answers of chosen methods can be replaced to play a broken host, and
// errors that reach the event loop are collected as the host application reports them.

#include "host/Vnwinutils.h"
#include "installation/backend/HostBackend.h"
#include "installation/backend/SqliteDb.h"
#include "tests/support/QtPrinters.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline const QDate DemoDay(2024, 3, 15);
// A day without demo trades, for lists whose rows a test makes itself.
inline const QDate QuietDay(2024, 3, 20);

struct TestTrade {
    int type = 1;
    int accountSet = 1; // of the order (the list's FundID)
    QVariant ztbh; // split assignment; null: not split
    QVariant tzlx;
    QVariant ccfl;
    QString isin = QStringLiteral("IB010215");
    qint64 quantity = 10000000; // ten-thousandths
    qint64 amount = 100000; // hundredths
    QString number; // vc_cjbh; made up when empty
};

class HostFixture : public ::testing::Test {
protected:
    HostFixture();
    ~HostFixture() override;
    void SetUp() override;
    void TearDown() override;

    // Logs another demo user on (1 zhangwei with the split right, 2 lina without it).
    void logOn(int userId, const QString& code);
    backend::SqliteDb& db() { return *m_db; }
    // Replaces the answer of a method until cleared; the real backend answers all others.
    using Answer = std::function<int(QVariant& result, QString& error)>;
    void tamper(const QString& method, Answer answer);
    void clearTampering();
    // Business methods called since the last clear, as "method param".
    QStringList& calls();

    // Inserts the trades on the day and returns their sn in order.
    QList<int> addTrades(QDate day, const QList<TestTrade>& trades);

    vnMsgBoxRecorder boxes;

private:
    class Backend;
    QTemporaryDir m_dir;
    std::unique_ptr<backend::SqliteDb> m_db;
    std::unique_ptr<Backend> m_backend;
};

// Delivers posted events, among them errors handed to the event loop.
void deliverPostedEvents();
// Messages of the exceptions that reached the event loop since the last call.
QStringList takeReportedErrors();
