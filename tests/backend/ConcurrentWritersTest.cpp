/*
 * Lets several hosts change the same trades at once and then checks from the history that no
 * change was lost. Each host is a thread with its own database session, sending alternating splits
 * and imports that cover all the test's trades. Once the threads have joined, the test replays the
 * history rows per trade, comparing each row's old values with the new values of the row before.
 * The end of each chain must match the trade itself, and the row counts must match what the
 * backends said they applied.
 */
#include "BackendFixture.h"

#include "platform/ado/RowsetXml.h"

#include <QMap>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QDate Day(2031, 6, 2); // no demo trades on this day
constexpr int Trades = 40;

class BackendConcurrentWritersTest : public BackendFixture {
protected:
    void SetUp() override
    {
        // Trade i gets the number RACE followed by i in three digits, and its sn goes to m_sn[i];
        // the writers rely on this pairing to name the same trade in both calls.
        for (int i = 0; i < Trades; ++i)
            m_sn.push_back(addTrade(Day, 1, 3, QStringLiteral("RACE%1").arg(i, 3, 10, QLatin1Char('0'))));
    }

    // One host's work: rounds of a split of every trade (in its own order) and an import of
    // every trade, each round with its own values. Returns the items applied.
    int writer(backend::Database& session, int userId, int hostNumber, int rounds, std::atomic<int>& failures)
    {
        // Each thread builds its own backend on its own session, so the hosts meet only in the
        // database.
        backend::HostBackend host(session);
        const int accountSets[] = {3, 5, 8, 90};
        int applied = 0;
        for (int round = 0; round < rounds; ++round) {
            // Host 0 goes through 3, 5, 8, 90, 3, 5 while host 1 starts at 5, so hosts in the same
            // round write different account sets and a lost change leaves a visible gap.
            const int ztbh = accountSets[(hostNumber + round) % 4];
            QString split;
            QString imported;
            for (int i = 0; i < Trades; ++i) {
                // Even hosts go from trade 0 up to 39, odd hosts from 39 down to 0. Opposite
                // orders are what would bring out a deadlock if rows were locked in the order of
                // the items.
                const int k = hostNumber % 2 == 0 ? i : Trades - 1 - i;
                split += QStringLiteral("<Item FundID=\"%1\" rq=\"%2\" Type=\"1\" sqbh=\"%3\" tzlx=\"0\" ccfl=\"0\"/>")
                             .arg(ztbh)
                             .arg(Day.toString(Qt::ISODate))
                             .arg(m_sn[size_t(k)]);
                // The import finds trades by number where the split uses sn, so k is padded just
                // as in SetUp: 7 becomes RACE007.
                imported += QStringLiteral("<Item rq=\"%1\" cjbm=\"RACE%2\" tzlx=\"5\" ztbh=\"%3\" mbb=\"H%4R%5\" ccfl=\"203\"/>")
                                .arg(Day.toString(Qt::ISODate))
                                .arg(k, 3, 10, QLatin1Char('0'))
                                .arg(ztbh)
                                .arg(hostNumber)
                                .arg(round);
            }
            for (const auto& [method, param] :
                {std::pair{QStringLiteral("Bank_DataSeperate_Add"), QStringLiteral("<Param sjcf=\"0\">") + split + QStringLiteral("</Param>")},
                    std::pair{QStringLiteral("DataSperateImport"), QStringLiteral("<param>") + imported + QStringLiteral("</param>")}}) {
                QVariant result;
                QString error;
                // A refused call is counted and the loop goes on, so one error does not hide later
                // ones; its items are not added to the total.
                if (host.call(userId, method, param, result, error) < 0) {
                    ++failures;
                    ADD_FAILURE() << qPrintable(error);
                    continue;
                }
                const ado::RecordsetPtr rows = ado::readRowsetXml(result.toByteArray());
                rows->moveFirst();
                // The first field of the answer's first row is the number of items applied.
                applied += rows->value(0).toInt();
            }
        }
        return applied;
    }

    // Filled before the threads start and only read while they run, so it needs no lock.
    std::vector<int> m_sn;
};

TEST_P(BackendConcurrentWritersTest, HostsWritingTheSameTradesAtOnceLoseNoChangeAndNoHistoryRow)
{
    // Taken before any host writes, because the demo data may bring history rows of its own.
    const int historyBefore = [this] {
        backend::Statement query(db(), "SELECT count(*) FROM bank_trade_history");
        query.step();
        return query.int32(0);
    }();
    // Two clerks, two hosts each; both clerks may split into account sets 3, 5, 8 and 90.
    const int users[] = {1, 3, 1, 3};
    constexpr int Rounds = 6;
    std::atomic<int> failures{0};
    std::vector<int> applied(std::size(users));
    std::vector<std::unique_ptr<backend::Database>> sessions;
    // All sessions are opened on this thread before the first writer starts, since openSession
    // looks up logins through the fixture's shared connection.
    for (const int user : users)
        sessions.push_back(openSession(user));
    std::vector<std::thread> hosts;
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own element of applied, which already has its full size, so no lock is needed.
    for (size_t h = 0; h < std::size(users); ++h)
        hosts.emplace_back([&, h] { applied[h] = writer(*sessions[h], users[h], int(h), Rounds, failures); });
    // Joining comes before any check: only then are the counts final and the references captured
    // by the threads no longer in use.
    for (std::thread& host : hosts)
        host.join();
    ASSERT_EQ(failures.load(), 0);
    int total = 0;
    for (int n : applied)
        total += n;
    // 4 hosts, 6 rounds, 2 calls and 40 trades make 1920 applied items.
    EXPECT_EQ(total, int(std::size(users)) * Rounds * 2 * Trades);

    // Every applied item has its history row, and each trade's rows form one chain in commit
    // order: each starts from the values the one before it left, the last is the trade's state.
    backend::Statement history(db(),
        "SELECT h.sn, h.l_ztbh_old, h.l_tzlx_old, h.l_ccfl_old, h.l_ztbh, h.l_tzlx, h.l_ccfl FROM bank_trade_history h "
        "JOIN bank_trade t ON t.sn = h.sn WHERE t.vc_cjbh LIKE 'RACE%' ORDER BY h.l_id");
    // Latest values seen for each trade, as account set, tzlx and ccfl joined by slashes.
    QMap<int, QString> state;
    int rows = 0;
    const auto cell = [&](int column) { return history.isNull(column) ? QStringLiteral("-") : history.text(column); };
    while (history.step()) {
        ++rows;
        const int sn = history.int32(0);
        const QString before = cell(1) + QLatin1Char('/') + cell(2) + QLatin1Char('/') + cell(3);
        // A new trade must start from "-/-/-". If a split then leaves "3/0/0", the next row has to
        // begin with "3/0/0"; a writer that read the trade before another's commit would record
        // older values and break the chain here.
        EXPECT_EQ(before, state.value(sn, QStringLiteral("-/-/-"))) << "trade " << sn << ", change " << rows;
        state[sn] = cell(4) + QLatin1Char('/') + cell(5) + QLatin1Char('/') + cell(6);
    }
    EXPECT_EQ(rows, total);
    // Catches a change that reached the trade without a history row, or the reverse, at the end of
    // a chain.
    backend::Statement trades(db(), "SELECT sn, l_ztbh, l_tzlx, l_ccfl FROM bank_trade WHERE vc_cjbh LIKE 'RACE%'");
    while (trades.step())
        EXPECT_EQ(trades.text(1) + QLatin1Char('/') + trades.text(2) + QLatin1Char('/') + trades.text(3),
            state.value(trades.int32(0)));
    // Counts the whole table, so history rows written for trades outside this test would show up
    // too.
    backend::Statement all(db(), "SELECT count(*) FROM bank_trade_history");
    all.step();
    EXPECT_EQ(all.int32(0), historyBefore + total);
}

BACKEND_SUITE(BackendConcurrentWritersTest);

} // namespace
