// The trade list at scale, over the demo backend with 100,000 trades of one category.
//
// Load: a reload of the list (the host's answer made into a recordset, the sort put back, 1,000
// ticked trades checked against the new rows, the current trade found again) against turning
// the same answer into a recordset alone. The reload may cost at most 1.5 times as much.
//
// Scroll: a page down and a repaint of the shown list of 100,000 trades against a list of 100;
// only the visible cells are asked for, so both cost about the same. The cells painted per
// repaint are counted.
//
// The ratios are printed at the end.

#include "bench/support/RatioReporter.h"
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
const QString ListMethod = QStringLiteral("bank_DataSeperate_List");

// The demo database with its trades of the first category replaced by `count` new ones, and the
// host's answer to the list query over them, made once. The list query is then answered from
// that text, so that a load measures the module, not the database.
class BenchHost : public radiRev::BusinessBackend {
public:
    explicit BenchHost(int count)
    {
        m_db = backend::openHostDatabase(m_dir.filePath(QStringLiteral("host.db")), backend::DemoOptions{BenchDay});
        backend::replaceScaleRows(*m_db, count);
        m_real = std::make_unique<backend::HostBackend>(*m_db);
        QVariant result;
        QString error;
        if (m_real->call(1, ListMethod, param(), result, error) < 0)
            std::fprintf(stderr, "list query failed: %s\n", qUtf8Printable(error));
        answer = result.toString();
        radiRev::RegisterBusinessBackend(this);
        radiRev::SetCurrentUser(1, QStringLiteral("zhangwei"));
        radiRev::SetLibraryFolder(QStringLiteral(COMMON_LIBRARY_FOLDER));
    }
    ~BenchHost() override { radiRev::RegisterBusinessBackend(nullptr); }

    static QString param()
    {
        return QStringLiteral("<param FundID=\"0\" Ywrq=\"%1\" Type=\"1\"/>").arg(BenchDay.toString(Qt::ISODate));
    }

    int call(int userId, const QString& method, const QString& text, QVariant& result, QString& error) override
    {
        if (method == ListMethod) {
            result = answer;
            return 0;
        }
        return m_real->call(userId, method, text, result, error);
    }
    int formGrant(int userId, const QString& formName) override { return m_real->formGrant(userId, formName); }

    QString answer;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<backend::SqliteDb> m_db;
    std::unique_ptr<backend::HostBackend> m_real;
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
        image = QImage(frame.size(), QImage::Format_ARGB32);
    }

    TDataSeperateListFrame frame;
    QImage image;
};

void BM_XmlToRecordSet(benchmark::State& state)
{
    const QString& answer = host(int(state.range(0))).answer;
    for (auto _ : state) {
        ado::RecordsetPtr rows;
        XmlToRecordSet(answer, rows);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_XmlToRecordSet)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadTradeList(benchmark::State& state)
{
    ShownList shown(int(state.range(0)), 1000);
    const QVariant current = shown.frame.GetNodeID();
    for (auto _ : state)
        shown.frame.LoadList(QVariant());
    if (shown.frame.GetNodeID() != current || shown.frame.SelectList()->Count() != 1000)
        state.SkipWithError("the reload lost the current trade or the ticks");
    state.counters["ticked"] = shown.frame.SelectList()->Count();
}
BENCHMARK(BM_LoadTradeList)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScrollTradeList(benchmark::State& state)
{
    ShownList shown(int(state.range(0)), 10);
    grid::TColumnEh* remark = shown.frame.FindColumn(QStringLiteral("vc_bz"), false);
    long painted = 0;
    remark->OnGetCellParams.set([&painted](grid::TColumnEh*, grid::TColCellParamsEh&) { ++painted; });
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
BENCHMARK(BM_ScrollTradeList)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchsupport::printRatio(reporter, "load of 100,000 trades / their recordset alone", "BM_LoadTradeList/100000",
        "BM_XmlToRecordSet/100000", 1.5);
    benchsupport::printRatio(reporter, "scroll+repaint 100,000 trades / 100", "BM_ScrollTradeList/100000",
        "BM_ScrollTradeList/100", "about 1");
    hosts().clear();
    benchmark::Shutdown();
    return 0;
}
