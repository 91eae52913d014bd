// The backend's list and writes at the size of a busy day, over a file and over a server, each
// against a lower bound or a peer measured in the same run:
// - the list of 100,000 trades from the backend call to a grid ready to paint (the rowset read
//   into a recordset, the dataset bound to a grid of the list's columns), against the bare SQL
//   query of the same rows through the SQLite C API reading every column;
// - the same list over PostgreSQL against SQLite's, and an import of 100,000 items likewise;
// - a split of all 100,000 trades and an import of 60,000 items, each with the list reloaded
//   afterwards, against the list load alone; every timed write changes every trade it names;
// each timed in turns with its peer in one benchmark, the median of the rounds' ratios;
// - a split of 10,000 items against one of 100 (the cost grows with the items, no faster).
// The PostgreSQL server is one of the run's own (see tests/support/PgTestServer.h), with durable
// commits as the file has them (SQLite's default full sync). Ratios compare wall time, the time
// a user waits: the server's work and the disk's are no CPU time of this process.

#include "bench/support/RatioReporter.h"
#include "host/DllInterface.h"
#include "installation/backend/DemoData.h"
#include "installation/backend/HostBackend.h"
#include "installation/backend/HostDatabase.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "tests/support/PgTestServer.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int DayTrades = 100000;
constexpr int ImportedRows = 60000;

const char* const ListColumns[] = {"sn", "l_ztbh", "l_tzlx", "l_ccfl", "vc_jylb", "l_sclb", "vc_isin", "d_cjsj",
    "orddt", "clrdt", "vc_cjbh", "en_sl", "cjje", "vc_jyds", "vc_bz"};

struct Trade {
    int sn;
    QString number;
};

// Wall time of the timed work per iteration of each run of a benchmark, by its name.
std::map<std::string, std::vector<double>>& wallTimes()
{
    static std::map<std::string, std::vector<double>> times;
    return times;
}

// The ratio of ours to its peer in each round of a benchmark that times both in turns, by its name.
std::map<std::string, std::vector<double>>& roundRatios()
{
    static std::map<std::string, std::vector<double>> ratios;
    return ratios;
}

// The median sample, so that one slowed by the other work of a shared machine does not decide.
std::optional<double> median(const std::map<std::string, std::vector<double>>& samples, const std::string& name)
{
    const auto found = samples.find(name);
    if (found == samples.end() || found->second.empty())
        return std::nullopt;
    std::vector<double> values = found->second;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Times one iteration's work on the wall clock; the run's mean is kept when the run ends.
class WallTimer {
public:
    explicit WallTimer(std::string name)
        : m_name(std::move(name))
    {
    }
    ~WallTimer()
    {
        if (m_iterations > 0)
            wallTimes()[m_name].push_back(m_total / double(m_iterations));
    }
    template <typename Work>
    void time(Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        m_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++m_iterations;
    }

private:
    std::string m_name;
    double m_total = 0;
    int m_iterations = 0;
};

void checkWall(benchsupport::RatioReporter& reporter, const char* name, const std::string& ours,
    const std::string& peer, double limit)
{
    const std::optional<double> a = median(wallTimes(), ours);
    const std::optional<double> b = median(wallTimes(), peer);
    if (a && b && *b > 0)
        reporter.checkValue(name, *a / *b, limit);
}

void checkRounds(benchsupport::RatioReporter& reporter, const char* name, const std::string& benchmark, double limit)
{
    if (const std::optional<double> ratio = median(roundRatios(), benchmark))
        reporter.checkValue(name, *ratio, limit);
}

// One engine's database with a day of 100,000 trades, the owner's session for upkeep and a
// clerk's backend for the calls.
class BenchDatabase {
public:
    explicit BenchDatabase(bool server)
    {
        if (server) {
            m_server = std::make_unique<TemporaryServerDatabase>();
            m_owner = &m_server->db();
            m_clerk = std::make_unique<backend::PgDatabase>(m_server->connection(QStringLiteral("zhangwei")));
        } else {
            if (!m_dir.isValid())
                throw std::runtime_error("no temporary folder");
            m_file = backend::openHostDatabase(m_dir.filePath(QStringLiteral("bench.db")));
            m_owner = m_file.get();
        }
        backend::replaceScaleRows(*m_owner, DayTrades);
        // A server plans from its statistics, which its autovacuum renews once a tenth of a
        // table has changed, a minute or so later; the run measures sooner than that.
        if (m_server)
            m_owner->exec("ANALYZE");
        backend::Statement query(*m_owner, "SELECT sn, vc_cjbh, d_ywrq FROM bank_trade WHERE l_scale = 1 ORDER BY sn");
        while (query.step()) {
            m_trades.push_back(Trade{query.int32(0), query.text(1)});
            m_day = query.text(2);
        }
        m_backend = std::make_unique<backend::HostBackend>(m_clerk ? *m_clerk : *m_owner);
    }

    const QString& day() const { return m_day; }
    const std::vector<Trade>& trades() const { return m_trades; }
    QString filePath() const { return m_dir.filePath(QStringLiteral("bench.db")); }

    QByteArray call(const char* method, const QString& param)
    {
        QVariant result;
        QString error;
        if (m_backend->call(1, QString::fromLatin1(method), param, result, error) < 0)
            throw std::runtime_error(error.toStdString());
        return result.toByteArray();
    }

    QVariant list()
    {
        QVariant result;
        QString error;
        const QString param = QStringLiteral("<param FundID=\"1\" Ywrq=\"%1\" Type=\"1\"/>").arg(m_day);
        if (m_backend->call(1, QStringLiteral("bank_DataSeperate_List"), param, result, error) < 0)
            throw std::runtime_error(error.toStdString());
        return result;
    }

    // Keeps the history from growing over the iterations. A server keeps a call's entries in one
    // row (the calls that named only the day's trades go) and deleted rows until they are
    // vacuumed: left there, the next iteration would wade through them, work that a history
    // that only grows never meets.
    void clearHistory()
    {
        if (!m_server) {
            m_owner->exec("DELETE FROM bank_trade_history WHERE sn IN (SELECT sn FROM bank_trade WHERE l_scale = 1)");
            return;
        }
        m_owner->exec("DELETE FROM bank_trade_history_batch b WHERE NOT EXISTS (SELECT 1 FROM unnest(b.sn) AS e (sn) "
                      "JOIN bank_trade t ON t.sn = e.sn WHERE t.l_scale = 0)");
        m_owner->exec("VACUUM bank_trade_history_batch");
    }

    // Before a timed write: the first `count` trades of the day on an assignment that neither
    // round makes (account set 1, type 5, class 103), so that every write changes every trade it
    // names whichever round ran before; the history kept from growing.
    void resetTrades(int count)
    {
        clearHistory();
        backend::Statement reset(*m_owner, "UPDATE bank_trade SET l_ztbh = 1, l_tzlx = 5, l_ccfl = 103 WHERE l_scale = 1 AND sn <= ?1");
        reset.bind(1, m_trades[size_t(count - 1)].sn).run();
        // The list is read after the write, as in use: on a server that read also clears the old
        // row versions from their pages, which the next write would meet otherwise.
        list();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<backend::SqliteDb> m_file;
    std::unique_ptr<TemporaryServerDatabase> m_server;
    std::unique_ptr<backend::PgDatabase> m_clerk;
    backend::Database* m_owner = nullptr;
    std::unique_ptr<backend::HostBackend> m_backend;
    std::vector<Trade> m_trades;
    QString m_day;
};

BenchDatabase& file()
{
    static BenchDatabase db(false);
    return db;
}

BenchDatabase& server()
{
    static BenchDatabase db(true);
    return db;
}

// The grid the list lands in: the trade list's columns over a dataset.
struct ListGrid {
    ListGrid()
    {
        source.SetDataSet(&dataSet);
        for (const char* name : ListColumns)
            grid.Columns().Add()->SetFieldName(QString::fromLatin1(name));
        grid.SetDataSource(&source);
        grid.resize(1200, 800);
    }

    void load(const QVariant& answer)
    {
        ado::RecordsetPtr rows;
        XmlToRecordSet(answer, rows);
        if (!rows || rows->recordCount() < DayTrades)
            throw std::runtime_error("the list did not come back whole");
        dataSet.SetRecordset(rows);
    }

    data::TADODataSet dataSet;
    data::TDataSource source;
    grid::TDBGridEh grid;
};

QString splitParam(BenchDatabase& db, int count, int round)
{
    const bool liability = round % 2 != 0;
    QString text = QStringLiteral("<Param sjcf=\"0\" >");
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("<Item FundID=\"%1\" rq=\"%2\" Type=\"1\" sqbh=\"%3\" tzlx=\"%4\" ccfl=\"%5\"/>")
                    .arg(liability ? 2 : 1)
                    .arg(db.day())
                    .arg(db.trades()[size_t(i)].sn)
                    .arg(liability ? 5 : 0)
                    .arg(liability ? 203 : 0);
    }
    return text + QStringLiteral("</Param>");
}

QString importParam(BenchDatabase& db, int count, int round)
{
    const bool liability = round % 2 != 0;
    QString text = QStringLiteral("<param>");
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("<Item rq=\"%1\" cjbm=\"%2\" tzlx=\"%3\" ztbh=\"%4\" mbb=\"M%5\" ccfl=\"%6\"/>")
                    .arg(db.day(), db.trades()[size_t(i)].number)
                    .arg(liability ? 5 : 0)
                    .arg(liability ? 2 : 1)
                    .arg(round)
                    .arg(liability ? 203 : 0);
    }
    return text + QStringLiteral("</param>");
}

// The lower bound: the list's query through the SQLite C API, every column of every row read
// as the cheapest type it has.
class BareQuery {
public:
    explicit BareQuery(BenchDatabase& db)
        : m_day(db.day().toUtf8())
    {
        if (sqlite3_open_v2(db.filePath().toUtf8().constData(), &m_handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database");
        sqlite3_prepare_v2(m_handle,
            "SELECT sn, l_ztbh, l_tzlx, l_ccfl, vc_jylb, l_sclb, vc_isin, d_cjsj, orddt, clrdt, vc_cjbh, en_sl, cjje, "
            "vc_jyds, vc_bz FROM bank_trade WHERE d_ywrq = ?1 AND l_ywlb = ?2 AND (?3 = 0 OR l_wtztbh = ?3) ORDER BY sn",
            -1, &m_stmt, nullptr);
    }
    ~BareQuery()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_handle);
    }
    BareQuery(const BareQuery&) = delete;
    BareQuery& operator=(const BareQuery&) = delete;

    void run()
    {
        sqlite3_bind_text(m_stmt, 1, m_day.constData(), int(m_day.size()), SQLITE_STATIC);
        sqlite3_bind_int(m_stmt, 2, 1);
        sqlite3_bind_int(m_stmt, 3, 1);
        qint64 sum = 0;
        int rows = 0;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            ++rows;
            for (int column = 0; column < 15; ++column) {
                if (sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER)
                    sum += sqlite3_column_int64(m_stmt, column);
                else if (sqlite3_column_type(m_stmt, column) == SQLITE_TEXT)
                    sum += sqlite3_column_bytes(m_stmt, column) + *sqlite3_column_text(m_stmt, column);
            }
        }
        sqlite3_reset(m_stmt);
        if (rows < DayTrades)
            throw std::runtime_error("the query did not find the day's trades");
        benchmark::DoNotOptimize(sum);
    }

private:
    QByteArray m_day;
    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// The list to the grid over the file and over the server, and the bare query, timed in turns in
// one benchmark so that all three meet the same moments of a shared machine's load; the order
// turns from round to round. Each round gives its own two ratios; their medians are compared.
void BM_ListToGrid(benchmark::State& state)
{
    BareQuery bare(file());
    ListGrid fileGrid;
    ListGrid serverGrid;
    const QVariant first = file().list();
    fileGrid.load(first);
    serverGrid.load(server().list());
    bare.run();
    const auto seconds = [](const auto& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const std::function<void()> sides[] = {[&] { bare.run(); }, [&] { fileGrid.load(file().list()); },
        [&] { serverGrid.load(server().list()); }};
    int round = 0;
    for (auto _ : state) {
        double times[3] = {};
        for (int turn = 0; turn < 3; ++turn) {
            const int side = (round + turn) % 3;
            times[side] = seconds(sides[side]);
        }
        roundRatios()["BM_ListToGrid/file"].push_back(times[1] / times[0]);
        roundRatios()["BM_ListToGrid/server"].push_back(times[2] / times[1]);
        ++round;
    }
    state.counters["text_MB"] = double(first.toByteArray().size()) / 1e6;
}
BENCHMARK(BM_ListToGrid)->Iterations(9)->Unit(benchmark::kMillisecond);

// The same import over both databases, timed in turns in one benchmark so that both meet the
// same moments of a shared machine's load; which one goes first alternates from round to round.
// The ratio is the median of the rounds' ratios, as for the writes against the list below.
void BM_Import(benchmark::State& state)
{
    struct Side {
        BenchDatabase& db;
        QString params[2];
        double seconds = 0;
    };
    Side sides[] = {{file(), {importParam(file(), DayTrades, 0), importParam(file(), DayTrades, 1)}},
        {server(), {importParam(server(), DayTrades, 0), importParam(server(), DayTrades, 1)}}};
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            Side& side = sides[(round + turn) % 2];
            state.PauseTiming();
            side.db.resetTrades(DayTrades);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            side.db.call("DataSperateImport", side.params[round % 2]);
            side.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        roundRatios()["BM_Import"].push_back(sides[1].seconds / sides[0].seconds);
        ++round;
    }
}
BENCHMARK(BM_Import)->Iterations(15)->Unit(benchmark::kMillisecond);

// What the user waits for after a write, the write and the list back in the grid, against the
// list alone, timed in turns in one benchmark so that both meet the same moments of a shared
// machine's load. Each round puts the trades back (untimed), then times both, which one goes
// first alternating from round to round. The ratio is the median of the rounds' ratios: each
// compares a write and a list that met the same moment of the load, where the ratio of the two
// medians can pair a write of a busy moment with a list of a quiet one (the load of a shared
// machine changes by half from second to second).
void timeWriteAgainstList(benchmark::State& state, const std::string& name, const char* method, int count,
    const QString (&params)[2])
{
    BenchDatabase& db = file();
    ListGrid grid;
    grid.load(db.list());
    const auto seconds = [](const auto& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto listAlone = [&] { return seconds([&] { grid.load(db.list()); }); };
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.resetTrades(count);
        state.ResumeTiming();
        const bool listFirst = round % 2 == 0;
        const double listFirstTime = listFirst ? listAlone() : 0;
        const double writeTime = seconds([&] {
            db.call(method, params[round % 2]);
            grid.load(db.list());
        });
        const double listTime = listFirst ? listFirstTime : listAlone();
        roundRatios()[name].push_back(writeTime / listTime);
        ++round;
    }
}

void BM_SplitAllThenList(benchmark::State& state)
{
    BenchDatabase& db = file();
    const QString params[2] = {splitParam(db, DayTrades, 0), splitParam(db, DayTrades, 1)};
    timeWriteAgainstList(state, "BM_SplitAllThenList", "Bank_DataSeperate_Add", DayTrades, params);
}
BENCHMARK(BM_SplitAllThenList)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_ImportThenList(benchmark::State& state)
{
    BenchDatabase& db = file();
    const QString params[2] = {importParam(db, ImportedRows, 0), importParam(db, ImportedRows, 1)};
    timeWriteAgainstList(state, "BM_ImportThenList", "DataSperateImport", ImportedRows, params);
}
BENCHMARK(BM_ImportThenList)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_SplitItems(benchmark::State& state)
{
    BenchDatabase& db = file();
    const int count = int(state.range(0));
    const QString params[2] = {splitParam(db, count, 0), splitParam(db, count, 1)};
    int round = 0;
    WallTimer wall(std::string("BM_SplitItems/") + std::to_string(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        db.resetTrades(count);
        state.ResumeTiming();
        wall.time([&] { db.call("Bank_DataSeperate_Add", params[round++ % 2]); });
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SplitItems)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PgTestServer::requireDurableCommits();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    checkRounds(reporter, "list 100,000 trades to the grid / bare SQLite query", "BM_ListToGrid/file", 2.5);
    checkRounds(reporter, "list 100,000 trades PostgreSQL / SQLite", "BM_ListToGrid/server", 1.5);
    checkRounds(reporter, "import 100,000 items PostgreSQL / SQLite", "BM_Import", 1.5);
    checkRounds(reporter, "split 100,000 ticked and list again / list", "BM_SplitAllThenList", 3.0);
    checkRounds(reporter, "import 60,000 items and list again / list", "BM_ImportThenList", 3.0);
    checkWall(reporter, "split 10,000 items / 100 items", "BM_SplitItems/10000", "BM_SplitItems/100", 150.0);
    benchmark::Shutdown();
    return reporter.exitCode();
}
