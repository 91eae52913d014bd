// Splitting 10,000 trades in one call against splitting 100: the items are checked and applied
// with statements prepared once per call inside one transaction, so the cost grows with the item
// count and no faster. The ratio of the two is printed at the end (linear: 100).

#include "bench/support/RatioReporter.h"
#include "installation/backend/DemoData.h"
#include "installation/backend/HostDatabase.h"
#include "installation/backend/HostBackend.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int TradeCount = 10000;

struct BenchTrade {
    int sn;
    QString day;
};

class SplitDatabase {
public:
    SplitDatabase()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        m_db = backend::openHostDatabase(m_dir.filePath(QStringLiteral("bench.db")));
        backend::replaceScaleRows(*m_db, TradeCount);
        backend::Statement query(*m_db, "SELECT sn, d_ywrq FROM bank_trade WHERE l_scale = 1 ORDER BY sn");
        while (query.step())
            m_trades.push_back(BenchTrade{query.int32(0), query.text(1)});
        m_backend = std::make_unique<backend::HostBackend>(*m_db);
    }

    // The split of the first `count` trades, to one of two assignments so that every call changes them.
    QString param(int count, bool liability) const
    {
        QString text = QStringLiteral("<Param sjcf=\"0\" >");
        for (int i = 0; i < count; ++i) {
            text += QStringLiteral("<Item FundID=\"%1\" rq=\"%2\" Type=\"1\" sqbh=\"%3\" tzlx=\"%4\" ccfl=\"%5\"/>")
                        .arg(liability ? 2 : 1)
                        .arg(m_trades[i].day)
                        .arg(m_trades[i].sn)
                        .arg(liability ? 5 : 0)
                        .arg(liability ? 203 : 0);
        }
        return text + QStringLiteral("</Param>");
    }

    void split(const QString& param)
    {
        QVariant result;
        QString error;
        if (m_backend->call(1, QStringLiteral("Bank_DataSeperate_Add"), param, result, error) < 0)
            throw std::runtime_error(error.toStdString());
    }

    // Keeps the history from growing over the iterations.
    void clearHistory() { m_db->exec("DELETE FROM bank_trade_history WHERE sn IN (SELECT sn FROM bank_trade WHERE l_scale = 1)"); }

    int tradeCount() const { return int(m_trades.size()); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<backend::SqliteDb> m_db;
    std::unique_ptr<backend::HostBackend> m_backend;
    std::vector<BenchTrade> m_trades;
};

SplitDatabase& database()
{
    static SplitDatabase db;
    return db;
}

void BM_SplitItems(benchmark::State& state)
{
    SplitDatabase& db = database();
    const int count = int(state.range(0));
    if (count > db.tradeCount()) {
        state.SkipWithError("not enough trades");
        return;
    }
    const QString params[2] = {db.param(count, false), db.param(count, true)};
    int round = 0;
    for (auto _ : state) {
        db.split(params[round++ % 2]);
        state.PauseTiming();
        db.clearHistory();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SplitItems)->Arg(100)->Arg(TradeCount)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const auto ratio = reporter.ratio("BM_SplitItems/10000", "BM_SplitItems/100"))
        std::printf("ratio split 10,000 items / 100 items: %.1f (linear: 100; at most 150 expected)\n", *ratio);
    benchmark::Shutdown();
    return 0;
}
