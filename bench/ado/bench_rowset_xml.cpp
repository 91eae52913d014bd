// Rowset XML of 100,000 and 1,000,000 trade rows to a recordset, against pugixml's plain parse of
// the same bytes (the lower bound of a DOM reader), plus the heap peak of the conversion against
// the text size. Both readers run with their memory warm: freed memory stays with the process
// (no trimming, no separate mappings), so neither pays for pages handed back to the system and
// faulted in again, and each runs once before it is timed. Both are timed in turns in one
// benchmark (see Interleaved.h), so that they meet the same moments of a shared machine's load.
// Prints the ratios after the runs.

#include "HeapCounter.h"

#include "bench/support/Interleaved.h"
#include "bench/support/RatioReporter.h"
#include "platform/ado/Decimal.h"
#include "platform/ado/RowsetXml.h"
#include "tests/support/FieldDefs.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using testfields::field;
using testfields::sized;

const int Sizes[] = {100000, 1000000};

// The trade list's fifteen fields with values as a day's interbank trades have them.
QByteArray tradeRowset(int rows)
{
    const QString categories[] = {QStringLiteral("现券买入"), QStringLiteral("现券卖出"), QStringLiteral("质押式正回购"),
        QStringLiteral("质押式逆回购"), QStringLiteral("买断式正回购"), QStringLiteral("信用拆入"), QStringLiteral("信用拆出")};
    const QString counterparties[] = {QStringLiteral("中国工商银行股份有限公司"), QStringLiteral("兴业银行"),
        QStringLiteral("招商银行股份有限公司"), QStringLiteral("国泰君安证券"), QStringLiteral("中信证券股份有限公司"),
        QStringLiteral("华夏基金管理有限公司")};
    const QString remarks[] = {QString(), QString(), QStringLiteral(""), QStringLiteral("补录"),
        QStringLiteral("O'Neil & Co 代理"), QStringLiteral("到期续作，价格 2.35%")};
    ado::RowsetXmlWriter writer({field("sn", ado::adInteger), field("l_ztbh", ado::adInteger),
        field("l_tzlx", ado::adInteger), field("l_ccfl", ado::adInteger), sized("vc_jylb", ado::adVarWChar, 20),
        field("l_sclb", ado::adInteger), sized("vc_isin", ado::adVarWChar, 20), field("d_cjsj", ado::adDBTimeStamp),
        field("orddt", ado::adDBTimeStamp), field("clrdt", ado::adDBTimeStamp), sized("vc_cjbh", ado::adVarWChar, 32),
        sized("en_sl", ado::adNumeric, 19, 18, 4), sized("cjje", ado::adNumeric, 19, 18, 2),
        sized("vc_jyds", ado::adVarWChar, 100), sized("vc_bz", ado::adVarWChar, 200)});
    std::mt19937 random(20240301);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QDate day(2024, 3, 1);
    const int positions[] = {0, 103, 203};
    for (int sn = 1; sn <= rows; ++sn) {
        writer.beginRow();
        writer.setValue(0, sn);
        writer.setValue(1, 1001 + pick(20));
        writer.setValue(2, pick(2) ? 5 : 0);
        writer.setValue(3, positions[pick(3)]);
        writer.setValue(4, categories[pick(7)]);
        writer.setValue(5, pick(2) ? 3 : 5);
        writer.setValue(6, QStringLiteral("%1.IB").arg(100000 + pick(900000)));
        writer.setValue(7, QDateTime(day, QTime(9, 0).addSecs(pick(8 * 3600)), Qt::UTC));
        writer.setValue(8, QDateTime(day, QTime(0, 0), Qt::UTC));
        writer.setValue(9, QDateTime(day.addDays(pick(2)), QTime(0, 0), Qt::UTC));
        writer.setValue(10, QStringLiteral("CFETS20240301%1").arg(sn, 6, 10, QLatin1Char('0')));
        writer.setValue(11, QVariant::fromValue(ado::Decimal(std::int64_t(1 + pick(5000)) * 10000000, 4)));
        writer.setValue(12, QVariant::fromValue(ado::Decimal(std::int64_t(random() % 100000000000ULL), 2)));
        writer.setValue(13, counterparties[pick(6)]);
        writer.setValue(14, remarks[pick(6)]);
        writer.endRow();
    }
    return writer.finish();
}

const QByteArray& text(int rows)
{
    static std::map<int, QByteArray> made;
    auto found = made.find(rows);
    if (found == made.end())
        found = made.emplace(rows, tradeRowset(rows)).first;
    return found->second;
}

bool pugixmlParse(const QByteArray& xml)
{
    pugi::xml_document doc;
    const bool ok = doc.load_buffer(xml.constData(), size_t(xml.size()));
    benchmark::DoNotOptimize(doc.first_child());
    return ok;
}

bool toRecordset(const QByteArray& xml, int rows)
{
    const ado::RecordsetPtr rs = ado::readRowsetXml(xml);
    benchmark::DoNotOptimize(rs.get());
    return rs->recordCount() == rows;
}

void RowsetXmlToRecordset(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QByteArray& xml = text(rows);
    benchsupport::interleave(
        state,
        [&] {
            if (!toRecordset(xml, rows))
                state.SkipWithError("wrong row count");
        },
        [&] {
            if (!pugixmlParse(xml))
                state.SkipWithError("pugixml refused the text");
        });
    state.SetBytesProcessed(std::int64_t(state.iterations()) * xml.size());
}
BENCHMARK(RowsetXmlToRecordset)->Arg(Sizes[0])->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RowsetXmlToRecordset)->Arg(Sizes[1])->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::keepFreedMemory();
    benchmark::Initialize(&argc, argv);

    // Heap peak of one conversion above what was held before, against the text.
    std::map<int, double> peaks;
    for (const int rows : Sizes) {
        const QByteArray& xml = text(rows);
        const std::size_t before = heapcounter::current();
        heapcounter::resetPeak();
        toRecordset(xml, rows);
        peaks[rows] = double(heapcounter::peak() - before) / double(xml.size());
        std::printf("rowset text of %d rows: %.1f MB\n", rows, double(xml.size()) / 1e6);
    }

    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const int rows : Sizes) {
        const std::string at = rows == Sizes[0] ? "100,000 rows" : "1,000,000 rows";
        reporter.checkInterleaved("rowset XML to recordset / pugixml parse, warm, " + at,
            "RowsetXmlToRecordset/" + std::to_string(rows), 2.0);
        reporter.checkValue("heap peak of the conversion / rowset text, " + at, peaks[rows], 1.0);
    }
    return reporter.exitCode();
}
