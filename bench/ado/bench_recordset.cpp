// Recordset speed against peers measured in the same run, at 100,000 and 1,000,000 rows: sorting
// against std::sort of the extracted keys (texts with their folded first bytes packed in a word), filtering against SQLite's in-memory table, Find on a
// clone against a plain loop over the column with the recordset's ASCII case rule. Each ratio is
// printed at the end with its limit.

#include "bench/support/AsciiRule.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/TradeGenerator.h"

#include "platform/ado/Recordset.h"

#include <benchmark/benchmark.h>

#include <QLocale>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

// main looks results up by these same numbers, and each BENCHMARK line names both entries by
// index, so a further size needs an Arg on every registration as well.
const int Sizes[] = {100000, 1000000};
const QString FindCode = QStringLiteral("ZZ000001");

// Built once per row count and kept for the run. A std::map does not move its elements, so the
// returned reference stays valid when the other size is added.
const std::vector<tradeGenerator::Trade>& trades(int rows)
{
    static std::map<int, std::vector<tradeGenerator::Trade>> made;
    auto found = made.find(rows);
    if (found == made.end()) {
        auto t = tradeGenerator::trades(rows);
        t.back().code = FindCode; // the only match, so Find and the loop both walk every row
        found = made.emplace(rows, std::move(t)).first;
    }
    return found->second;
}

// Made from the same trades the peers read, so both sides of a ratio work on equal data. The
// benchmarks call this before their timed loop, which keeps the building out of the measurement.
const ado::RowStorePtr& store(int rows)
{
    static std::map<int, ado::RowStorePtr> made;
    auto found = made.find(rows);
    if (found == made.end())
        found = made.emplace(rows, tradeGenerator::store(trades(rows))).first;
    return found->second;
}

// Strict ordering by folded bytes; when one text is a prefix of the other, the shorter comes
// first, so "12" is less than "123" and equal texts are not less either way.
bool lessNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that the bytes of non-ASCII UTF-8 characters sort after ASCII and not
        // before it.
        const unsigned char x = benchsupport::foldAscii(a[i]);
        const unsigned char y = benchsupport::foldAscii(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// A fresh recordset per iteration, so nothing cached by an earlier one is reused.
void BM_SortNumeric(benchmark::State& state)
{
    const ado::RowStorePtr& rows = store(int(state.range(0)));
    for (auto _ : state) {
        const auto rs = ado::Recordset::create(rows);
        rs->setSort(QStringLiteral("en_cjje ASC"));
        // Read inside the timed loop, so that sorting work put off until the first access would be
        // counted too.
        benchmark::DoNotOptimize(rs->rowAt(1));
    }
}
BENCHMARK(BM_SortNumeric)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The lower peer of BM_SortNumeric: the amounts are pulled out as integers beforehand, and only
// copying and sorting them is timed.
void BM_StdSortNumericKeys(benchmark::State& state)
{
    std::vector<std::int64_t> keys;
    for (const auto& t : trades(int(state.range(0))))
        keys.push_back(t.cents);
    std::vector<std::int64_t> work;
    for (auto _ : state) {
        // Restores the unsorted order; without it, later iterations would sort data already in
        // order. After the first iteration the vector's capacity is reused.
        work = keys;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_StdSortNumericKeys)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_SortText(benchmark::State& state)
{
    const ado::RowStorePtr& rows = store(int(state.range(0)));
    for (auto _ : state) {
        const auto rs = ado::Recordset::create(rows);
        // Descending, as is the comparator in BM_StdSortTextKeys; the two directions have to be
        // changed together.
        rs->setSort(QStringLiteral("vc_isin DESC"));
        benchmark::DoNotOptimize(rs->rowAt(1));
    }
}
BENCHMARK(BM_SortText)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_StdSortTextKeys(benchmark::State& state)
{
    // Each key with its first eight folded bytes in one word, so most comparisons are one.
    struct Key {
        std::uint64_t prefix;
        std::string_view text;
    };
    // Owns the bytes that the keys' string views point into. It is filled completely before the
    // first view is taken, since growing the vector could move the strings and leave views
    // dangling.
    std::vector<std::string> codes;
    for (const auto& t : trades(int(state.range(0))))
        codes.push_back(t.code.toStdString());
    std::vector<Key> keys;
    for (const std::string& code : codes) {
        std::uint64_t prefix = 0;
        // The first byte lands in the highest position, so comparing two words as numbers gives
        // the same order as comparing their bytes. Missing bytes become zero: "12" packs to
        // 0x3132000000000000 and "123" to 0x3132330000000000, so the shorter text is still the
        // lesser.
        for (size_t i = 0; i < 8; ++i)
            prefix = (prefix << 8) | (i < code.size() ? benchsupport::foldAscii(code[i]) : 0);
        keys.push_back({prefix, code});
    }
    std::vector<Key> work;
    for (auto _ : state) {
        work = keys;
        std::sort(work.begin(), work.end(), [](const Key& a, const Key& b) {
            // The larger prefix goes first for descending order. Equal prefixes say nothing about
            // bytes after the eighth, so the whole texts are then compared, with the arguments
            // swapped to keep the direction.
            return a.prefix != b.prefix ? a.prefix > b.prefix : lessNoCase(b.text, a.text);
        });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_StdSortTextKeys)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FilterPrefix(benchmark::State& state)
{
    const ado::RowStorePtr& rows = store(int(state.range(0)));
    for (auto _ : state) {
        const auto rs = ado::Recordset::create(rows);
        rs->setFilter(QStringLiteral("vc_isin like 'IB01%'"));
        // The count is taken within the timing, so a filter evaluated late is measured as well.
        benchmark::DoNotOptimize(rs->recordCount());
    }
}
BENCHMARK(BM_FilterPrefix)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The filter's peer: loads the same trades into an in-memory table and keeps one prepared LIKE
// query that matches() runs again and again. Loading happens in the constructor, outside the timed
// loop.
class SqliteTrades {
public:
    explicit SqliteTrades(int rows)
    {
        check(sqlite3_open(":memory:", &m_db));
        exec("CREATE TABLE trades (sn INTEGER, vc_isin TEXT, en_cjje NUMERIC, d_cjrq INTEGER)");
        // One transaction around the inserts; otherwise each row would be a transaction of its
        // own.
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(m_db, "INSERT INTO trades VALUES (?, ?, ?, ?)", -1, &insert, nullptr));
        for (const auto& t : trades(rows)) {
            const QByteArray code = t.code.toUtf8();
            sqlite3_bind_int(insert, 1, t.sn);
            // SQLITE_TRANSIENT has SQLite copy the text, because code is destroyed at the end of
            // each pass while the binding outlives it.
            sqlite3_bind_text(insert, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            // Rows whose number divides by 97 (97, 194 and so on) get a null amount; the others
            // are stored in whole units, so 12345 cents becomes 123.45.
            if (t.sn % 97 != 0)
                sqlite3_bind_double(insert, 3, double(t.cents) / 100.0);
            else
                sqlite3_bind_null(insert, 3);
            sqlite3_bind_int64(insert, 4, t.julianDay);
            if (sqlite3_step(insert) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(m_db));
            // A statement must be reset before it can be bound again. Resetting keeps the old
            // bindings, which is why the null amount is bound explicitly.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
        // SQLite's LIKE ignores ASCII case by default, in line with the case rule used for the
        // recordset.
        check(sqlite3_prepare_v2(m_db, "SELECT rowid FROM trades WHERE vc_isin LIKE ?", -1, &m_query, nullptr));
        // Bound once, since bindings survive the reset in matches(); the literal lives as long as
        // the program, so no copy is needed.
        sqlite3_bind_text(m_query, 1, "IB01%", -1, SQLITE_STATIC);
    }
    ~SqliteTrades()
    {
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // unfinalized statements.
        sqlite3_finalize(m_query);
        sqlite3_close(m_db);
    }

    // Steps through the whole result and collects the row ids, so the query is run to its end,
    // then rewinds the statement for the next call.
    std::vector<std::int64_t> matches()
    {
        std::vector<std::int64_t> ids;
        while (sqlite3_step(m_query) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(m_query, 0));
        sqlite3_reset(m_query);
        return ids;
    }

private:
    void check(int rc)
    {
        // The handle is null if sqlite3_open could not allocate one, and then there is no
        // connection to ask for a message.
        if (rc != SQLITE_OK)
            throw std::runtime_error(m_db ? sqlite3_errmsg(m_db) : "sqlite3_open failed");
    }
    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr)); }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_query = nullptr;
};

void BM_SqliteFilterPrefix(benchmark::State& state)
{
    SqliteTrades db(int(state.range(0)));
    const auto rs = ado::Recordset::create(store(int(state.range(0))));
    rs->setFilter(QStringLiteral("vc_isin like 'IB01%'"));
    // A speed ratio means little if the two sides select different rows, so their counts are
    // compared before timing. Only the number of matches is checked, not which rows they are.
    if (db.matches().size() != size_t(rs->recordCount()))
        state.SkipWithError("SQLite and the filter disagree on the matching rows");
    for (auto _ : state)
        benchmark::DoNotOptimize(db.matches());
}
BENCHMARK(BM_SqliteFilterPrefix)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_FindPrefixOnClone(benchmark::State& state)
{
    const auto rs = ado::Recordset::create(store(int(state.range(0))));
    for (auto _ : state) {
        const auto clone = rs->clone(ado::adLockReadOnly);
        // Lower case on purpose of the case rule: the pattern has to match the upper-case code
        // placed in the last row, so the search passes over the rows before it. Each iteration
        // searches from a new clone's starting position.
        clone->find(QStringLiteral("vc_isin like 'zz0%'"), 0, ado::adSearchForward);
        benchmark::DoNotOptimize(clone->absolutePosition());
    }
    // If a new clone started further down, the searches above would have covered fewer rows than
    // the plain loop, which starts at the top.
    if (rs->clone()->absolutePosition() != 1)
        state.SkipWithError("clone not on its first row");
}
BENCHMARK(BM_FindPrefixOnClone)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_LoopPrefix(benchmark::State& state)
{
    const ado::RowStore& s = *store(int(state.range(0)));
    const int col = s.indexOf(u"vc_isin");
    // The pattern of BM_FindPrefixOnClone without its wildcard; the two must stay the same for the
    // ratio to hold.
    const std::string prefix = "zz0";
    for (auto _ : state) {
        int found = -1;
        for (int r = 0; r < s.rowCount(); ++r) {
            // Null cells are passed over before their text is read.
            if (!s.isNull(r, col) && benchsupport::startsWithNoCase(s.utf8(r, col), prefix)) {
                found = r;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LoopPrefix)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// What reading a node ID of a painted cell costs once the views are cached.
void BM_CloneFilterSortPosition(benchmark::State& state)
{
    // The filter and sort are applied to the source first, and each clone then repeats the same
    // criteria before it moves to a row and reads one value.
    const auto rs = ado::Recordset::create(store(int(state.range(0))));
    rs->setFilter(QStringLiteral("vc_isin like 'IB%'"));
    rs->setSort(QStringLiteral("en_cjje DESC"));
    int position = 1;
    for (auto _ : state) {
        const auto clone = rs->clone(ado::adLockReadOnly);
        clone->setFilter(rs->filter());
        clone->setSort(rs->sort());
        clone->setAbsolutePosition(position);
        benchmark::DoNotOptimize(clone->value(0));
        // Walks the positions from 1 to the count and starts over: with three rows, 1, 2, 3, 1.
        // The filter must leave at least one row, as the count is the divisor.
        position = position % rs->recordCount() + 1;
    }
}
// Has no peer and no limit in main; its time is only reported, in microseconds because an
// iteration reads a single value.
BENCHMARK(BM_CloneFilterSortPosition)->Arg(Sizes[0])->Arg(Sizes[1])->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    benchsupport::keepFreedMemory();
    benchmark::Initialize(&argc, argv);
    return benchsupport::runAndCheckRatios([&](benchsupport::RatioReporter& reporter) {
        for (const int rows : Sizes) {
            // Google Benchmark appends the argument to the name, as in "BM_SortText/100000", so
            // the names looked up below must be spelled exactly like the functions.
            const std::string n = "/" + std::to_string(rows);
            const std::string at = ", " + QLocale(QLocale::English).toString(rows).toStdString() + " rows";
            // The recordset's benchmark comes first and its peer second. A limit of 3.0 allows 30
            // ms where the peer takes 10 ms; the filter's 1.0 leaves no room to be slower than
            // SQLite.
            reporter.check("sort numeric / std::sort of keys" + at, "BM_SortNumeric" + n, "BM_StdSortNumericKeys" + n, 3.0);
            reporter.check("sort text / std::sort of keys" + at, "BM_SortText" + n, "BM_StdSortTextKeys" + n, 3.0);
            reporter.check("filter / SQLite" + at, "BM_FilterPrefix" + n, "BM_SqliteFilterPrefix" + n, 1.0);
            reporter.check("find on clone / plain loop" + at, "BM_FindPrefixOnClone" + n, "BM_LoopPrefix" + n, 3.0);
        }
    });
}
