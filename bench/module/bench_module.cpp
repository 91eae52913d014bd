// The trade list at scale, over the real SQLite backend with 100,000 and 1,000,000 trades of one
// category.
//
// Load: a reload of the shown list as the user gets it (the backend's list method over the
// database, the rowset text made into a recordset, the sort put back, 1,000 ticked trades
// checked against the new rows, the current trade found again, the window repainted) against
// the bare SQL query of the same rows through the SQLite C API, every column of every row read,
// the two timed in turns. The whole load may cost at most 2.5 times the query.
//
// Scroll: a page down and a repaint of the shown list of 100,000 and 1,000,000 trades against a
// list of 100; only the visible cells are asked for, so all cost about the same. The cells
// painted per repaint are counted.
//
// The ratios are printed at the end.

#include "bench/support/Interleaved.h"
#include "bench/support/WidgetBenchmarks.h"
#include "split/daVuviZarevovaFrame.h"

#include "host/DllInterface.h"
#include "host/Vnobjutils.h"
#include "installation/backend/DemoData.h"
#include "installation/backend/HostDatabase.h"
#include "installation/backend/HostBackend.h"
#include "installation/radiRev/BusinessBackend.h"

#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

const QDate BenchDay(2024, 3, 15);
const int Sizes[] = {100000, 1000000};

// The demo database with its trades of the first category replaced by `count` new ones, served
// by the real backend.
class BenchHost {
public:
    explicit BenchHost(int count)
    {
        m_db = backend::openHostDatabase(path(), backend::DemoOptions{BenchDay});
        backend::replaceScaleRows(*m_db, count);
        m_backend = std::make_unique<backend::HostBackend>(*m_db);
        radiRev::RegisterBusinessBackend(m_backend.get());
        radiRev::SetCurrentUser(1, QStringLiteral("zhangwei"));
        radiRev::SetLibraryFolder(QStringLiteral(COMMON_LIBRARY_FOLDER));
    }
    ~BenchHost() { radiRev::RegisterBusinessBackend(nullptr); }

    static QString param()
    {
        return QStringLiteral("<param FundID=\"0\" Ywrq=\"%1\" Type=\"1\"/>").arg(BenchDay.toString(Qt::ISODate));
    }
    QString path() const { return m_dir.filePath(QStringLiteral("host.db")); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<backend::SqliteDb> m_db;
    std::unique_ptr<backend::HostBackend> m_backend;
};

std::map<int, std::unique_ptr<BenchHost>>& hosts()
{
    static std::map<int, std::unique_ptr<BenchHost>> made;
    return made;
}

// One host at a time: the gateway serves the last one made.
BenchHost& host(int count)
{
    auto found = hosts().find(count);
    if (found == hosts().end()) {
        hosts().clear();
        found = hosts().emplace(count, std::make_unique<BenchHost>(count)).first;
    }
    return *found->second;
}

// A shown trade list, loaded, sorted by amount, with every hundredth trade ticked and the
// middle one current.
struct ShownList {
    explicit ShownList(int count, int ticked)
    {
        host(count);
        frame.SetGetParam([](QString& text) {
            text = BenchHost::param();
            return true;
        });
        frame.resize(1400, 700);
        frame.show();
        frame.RefreshList();
        TBaseListFrame::SortByField(frame.DBGridEh1, QStringLiteral("cjje"));
        data::TDataSet* rows = frame.ADODataSet1;
        const int total = rows->RecordCount();
        TVariantList* selection = frame.SelectList();
        selection->Clear();
        const int step = ticked > 0 ? std::max(1, total / ticked) : total + 1;
        for (int recNo = 1; recNo <= total && selection->Count() < ticked; recNo += step)
            selection->Add(rows->FieldByName(QStringLiteral("sn"))->ValueAt(recNo));
        rows->SetRecNo(std::max(1, total / 2));
        image = benchsupport::windowImage(frame.size());
    }

    TDataSeperateListFrame frame;
    QImage image;
};

// The list method's query, as the backend runs it, through the C API on a connection of its own.
class BareListQuery {
public:
    explicit BareListQuery(const BenchHost& shown)
    {
        const QByteArray file = shown.path().toUtf8();
        if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(m_db,
                   "SELECT sn, l_ztbh, l_tzlx, l_ccfl, vc_jylb, l_sclb, vc_isin, d_cjsj, orddt, clrdt, vc_cjbh, en_sl, "
                   "cjje, vc_jyds, vc_bz FROM bank_trade "
                   "WHERE d_ywrq = ?1 AND l_ywlb = ?2 AND (?3 = 0 OR l_wtztbh = ?3) ORDER BY sn",
                   -1, &m_query, nullptr)
                != SQLITE_OK) {
            m_error = sqlite3_errmsg(m_db);
            return;
        }
        sqlite3_bind_text(m_query, 1, m_day.constData(), int(m_day.size()), SQLITE_STATIC);
        sqlite3_bind_int(m_query, 2, 1);
        sqlite3_bind_int(m_query, 3, 0);
    }
    ~BareListQuery()
    {
        sqlite3_finalize(m_query);
        sqlite3_close(m_db);
    }
    BareListQuery(const BareListQuery&) = delete;
    BareListQuery& operator=(const BareListQuery&) = delete;

    // Empty when the query could be prepared.
    const std::string& error() const { return m_error; }

    // Every column of every row read; the rows.
    std::int64_t run()
    {
        const int columns = sqlite3_column_count(m_query);
        std::int64_t rows = 0;
        while (sqlite3_step(m_query) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(m_query, c) == SQLITE_INTEGER)
                    benchmark::DoNotOptimize(sqlite3_column_int64(m_query, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_text(m_query, c));
            }
            ++rows;
        }
        sqlite3_reset(m_query);
        return rows;
    }

private:
    const QByteArray m_day = BenchDay.toString(Qt::ISODate).toUtf8();
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_query = nullptr;
    std::string m_error;
};

// The reload and repaint of the shown list (ours) in turns with the bare query of its rows (the
// peer). Painting hands work to Qt's threads, so both are timed by the process's CPU time.
void BM_LoadTradeListAndQuery(benchmark::State& state)
{
    const int count = int(state.range(0));
    ShownList shown(count, 1000);
    BareListQuery bare(host(count));
    if (!bare.error().empty()) {
        state.SkipWithError(bare.error().c_str());
        return;
    }
    const QVariant current = shown.frame.GetNodeID();
    std::int64_t rows = 0;
    benchsupport::interleave(
        state,
        [&] {
            shown.frame.LoadList(QVariant());
            shown.frame.render(&shown.image);
        },
        [&] { rows = bare.run(); }, benchsupport::Clock::Process);
    if (rows < count)
        state.SkipWithError("the query did not return every trade");
    else if (shown.frame.GetNodeID() != current || shown.frame.SelectList()->Count() != 1000)
        state.SkipWithError("the reload lost the current trade or the ticks");
    state.counters["ticked"] = shown.frame.SelectList()->Count();
}
BENCHMARK(BM_LoadTradeListAndQuery)->Arg(Sizes[0])->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTradeListAndQuery)->Arg(Sizes[1])->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScrollTradeList(benchmark::State& state)
{
    ShownList shown(int(state.range(0)), 10);
    long painted = 0;
    grid::TDBGridColumnsEh& columns = shown.frame.DBGridEh1->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        if (!columns.Items(i)->OnGetCellParams)
            columns.Items(i)->OnGetCellParams.set([&painted](grid::TColumnEh*, grid::TColCellParamsEh&) { ++painted; });
    }
    QScrollBar* bar = shown.frame.DBGridEh1->verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    // Glyph and pixmap caches are filled before timing.
    for (int i = 0; i < 5; ++i) {
        bar->setValue(i * page % (bar->maximum() + 1));
        shown.frame.render(&shown.image);
    }
    painted = 0;
    int top = 0;
    for (auto _ : state) {
        top = top + page > bar->maximum() ? 0 : top + page;
        bar->setValue(top);
        shown.frame.render(&shown.image);
    }
    state.counters["cells/repaint"] = double(painted) / double(state.iterations());
}
BENCHMARK(BM_ScrollTradeList)->Arg(100)->Arg(Sizes[0])->Arg(Sizes[1])->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::WidgetBenchmarks benchmarks(argc, argv);
    return benchmarks.run([](benchsupport::RatioReporter& reporter) {
        reporter.checkInterleaved("list load of 100,000 trades from the backend to the painted grid / bare SQL query",
            "BM_LoadTradeListAndQuery/100000", 2.5);
        reporter.checkInterleaved("list load of 1,000,000 trades from the backend to the painted grid / bare SQL query",
            "BM_LoadTradeListAndQuery/1000000", 2.5);
        reporter.check("scroll+repaint 100,000 trades / 100", "BM_ScrollTradeList/100000", "BM_ScrollTradeList/100", 3.0);
        reporter.check("scroll+repaint 1,000,000 trades / 100", "BM_ScrollTradeList/1000000", "BM_ScrollTradeList/100", 3.0);
        hosts().clear();
    });
}
