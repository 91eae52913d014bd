#include "installation/backend/PgDatabase.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>

namespace backend {

namespace {

// Items per call of the write function: one round trip each, and texts of a few hundred KB.
constexpr size_t AssignmentBatch = 100000;

// ?N becomes $N and a bare ? the next number, outside quoted text, so that one statement text
// serves both adapters.
QByteArray serverSql(const char* sql)
{
    QByteArray out;
    out.reserve(qsizetype(std::strlen(sql)) + 8);
    char quote = 0;
    int next = 0;
    for (const char* p = sql; *p; ++p) {
        if (quote) {
            if (*p == quote)
                quote = 0;
        } else if (*p == '\'' || *p == '"') {
            quote = *p;
        } else if (*p == '?') {
            out += '$';
            if (p[1] < '0' || p[1] > '9')
                out += QByteArray::number(++next);
            continue;
        }
        out += *p;
    }
    return out;
}

QString resultMessage(const PGresult* result, PGconn* conn)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString message = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
    if (const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr)
        message += QStringLiteral("（%1）").arg(QString::fromUtf8(detail).trimmed());
    return message;
}

class PgCursor final : public Cursor, private PgDatabase::RowStream {
public:
    PgCursor(PgDatabase& db, const char* sql)
        : m_db(db)
        , m_sql(serverSql(sql))
    {
    }
    ~PgCursor() override { discard(); }

    void bind(int index, qint64 value) override
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        slot(index) = QByteArray(digits, qsizetype(end - digits));
    }
    void bind(int index, std::string_view utf8) override
    {
        // QByteArray keeps a terminating zero, as libpq reads text parameters.
        slot(index) = QByteArray(utf8.data(), qsizetype(utf8.size()));
    }
    void bindNull(int index) override { slot(index).reset(); }

    bool step() override
    {
        if (!m_sent) {
            m_conn = m_db.send(m_sql, m_params, *this);
            m_sent = true;
            m_streaming = true;
        }
        PQclear(m_result);
        m_result = nullptr;
        PGresult* next = nextResult();
        if (!next)
            return false;
        const ExecStatusType status = PQresultStatus(next);
        if (status == PGRES_SINGLE_TUPLE) {
            m_result = next;
            return true;
        }
        discard();
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            // The next step runs the statement again, as after a failed send.
            m_sent = false;
            m_db.fail(next);
        }
        PQclear(next);
        return false;
    }
    void reset() override
    {
        discard();
        m_sent = false;
        std::fill(m_params.begin(), m_params.end(), std::nullopt);
    }
    bool isNull(int column) const override { return PQgetisnull(m_result, 0, column) != 0; }
    qint64 int64(int column) const override
    {
        const std::string_view text = utf8(column);
        qint64 value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    std::string_view utf8(int column) const override
    {
        return std::string_view(PQgetvalue(m_result, 0, column), size_t(PQgetlength(m_result, 0, column)));
    }

private:
    std::optional<QByteArray>& slot(int index)
    {
        if (index < 1)
            throw DatabaseError(QStringLiteral("数据库错误（bind）：参数序号 %1 无效").arg(index));
        if (size_t(index) > m_params.size())
            m_params.resize(size_t(index));
        return m_params[size_t(index) - 1];
    }

    // The next result of the statement, kept or still on the connection; null after the last.
    PGresult* nextResult()
    {
        if (!m_kept.empty()) {
            PGresult* next = m_kept.front();
            m_kept.pop_front();
            return next;
        }
        if (!m_streaming)
            return nullptr;
        PGresult* next = PQgetResult(m_conn);
        if (!next) {
            m_streaming = false;
            m_db.streamEnded(*this);
        }
        return next;
    }

    void keepRest(PGconn* conn) noexcept override
    {
        while (PGresult* next = PQgetResult(conn))
            m_kept.push_back(next);
        m_streaming = false;
    }

    // Drops what is left of the results, reading off the connection what has not arrived.
    void discard() noexcept
    {
        PQclear(m_result);
        m_result = nullptr;
        for (PGresult* kept : m_kept)
            PQclear(kept);
        m_kept.clear();
        if (m_streaming) {
            while (PGresult* next = PQgetResult(m_conn))
                PQclear(next);
            m_streaming = false;
            m_db.streamEnded(*this);
        }
    }

    PgDatabase& m_db;
    QByteArray m_sql;
    std::vector<std::optional<QByteArray>> m_params;
    // The current row: each result holds one.
    PGresult* m_result = nullptr;
    std::deque<PGresult*> m_kept;
    PGconn* m_conn = nullptr;
    bool m_sent = false;
    bool m_streaming = false;
};

void appendNumber(QByteArray& out, int value)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, qsizetype(end - digits));
}

// A one-dimensional array in the server's binary form, as its array input reads it: no text to
// write here and to parse there, for arrays of 100,000 elements. Written in place: a word of
// length and the element's bytes each.
class BinaryArray {
public:
    // The server's numbers of the types: integer, text and arrays of them.
    static constexpr unsigned IntegerType = 23;
    static constexpr unsigned TextType = 25;
    static constexpr unsigned IntegerArrayType = 1007;
    static constexpr unsigned TextArrayType = 1009;

    // `elementBytes`: room to keep for each element's bytes; texts take more where they need it.
    BinaryArray(unsigned elementType, size_t count, size_t elementBytes)
        : m_bytes(qsizetype(5 + count) * 4 + qsizetype(count * elementBytes), Qt::Uninitialized)
        , m_out(m_bytes.data())
    {
        write(count ? 1 : 0); // dimensions
        write(0); // has nulls: set by the first
        write(qint32(elementType));
        if (count) {
            write(qint32(count));
            write(1); // lower bound
        }
    }

    void append(int value)
    {
        write(4);
        write(value);
    }
    void append(const std::optional<int>& value)
    {
        if (value)
            append(*value);
        else
            appendNull();
    }
    void append(const std::optional<QString>& text)
    {
        if (!text) {
            appendNull();
            return;
        }
        room(4 + size_t(m_encoder.requiredSpace(text->size())));
        char* length = m_out;
        m_out = m_encoder.appendToBuffer(m_out + 4, *text);
        qToBigEndian(qint32(m_out - length - 4), length);
    }

    QByteArray take()
    {
        m_bytes.truncate(m_out - m_bytes.constData());
        return std::move(m_bytes);
    }

private:
    void appendNull()
    {
        write(-1);
        m_bytes[7] = 1;
    }
    void write(qint32 value)
    {
        room(4);
        qToBigEndian(value, m_out);
        m_out += 4;
    }
    void room(size_t bytes)
    {
        const qsizetype used = m_out - m_bytes.constData();
        if (used + qsizetype(bytes) > m_bytes.size()) {
            m_bytes.resize(std::max(m_bytes.size() * 2, used + qsizetype(bytes)));
            m_out = m_bytes.data() + used;
        }
    }

    QByteArray m_bytes;
    char* m_out;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

template <typename Value>
QByteArray binaryArray(unsigned elementType, const std::vector<Assignment>& items, size_t from, size_t to,
    Value Assignment::*member)
{
    BinaryArray array(elementType, to - from, 4);
    for (size_t i = from; i < to; ++i)
        array.append(items[i].*member);
    return array.take();
}

// The same, or one element when every item has the same value: the write function gives it to
// each item.
template <typename Value>
QByteArray valueArray(const std::vector<Assignment>& items, size_t from, size_t to, Value Assignment::*member)
{
    const bool same = std::all_of(items.begin() + std::ptrdiff_t(from), items.begin() + std::ptrdiff_t(to),
        [&](const Assignment& item) { return item.*member == items[from].*member; });
    return binaryArray(BinaryArray::IntegerType, items, from, same && to > from ? from + 1 : to, member);
}

// Whether some trade is named by more than one of the items; items in trade order need no sort.
bool namesTradeTwice(const std::vector<Assignment>& items, size_t from, size_t to)
{
    const auto ascending = [&] {
        for (size_t i = from + 1; i < to; ++i) {
            if (items[i].sn <= items[i - 1].sn)
                return false;
        }
        return true;
    };
    if (ascending())
        return false;
    std::vector<int> sns;
    sns.reserve(to - from);
    for (size_t i = from; i < to; ++i)
        sns.push_back(items[i].sn);
    std::sort(sns.begin(), sns.end());
    return std::adjacent_find(sns.begin(), sns.end()) != sns.end();
}

// One text of an array literal, quoted: "b\"c".
void appendQuotedElement(QByteArray& out, const QByteArray& text)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

void appendElement(QByteArray& out, int value)
{
    appendNumber(out, value);
}

void appendElement(QByteArray& out, const QByteArray& text)
{
    appendQuotedElement(out, text);
}

// Keys from which on the planner's weighing of each key costs more than a look at the table's size.
constexpr qsizetype LongKeyList = 10000;

// Whether the keys name a quarter or more of the table's rows, as its statistics count them:
// a scan of the whole table, each row's key sought among the keys hashed once, then costs
// less than looking each key up.
bool namesMuchOfTable(Database& db, const char* table, qsizetype keys)
{
    if (keys < LongKeyList)
        return false;
    Statement size(db, "SELECT reltuples FROM pg_class WHERE oid = ?1::regclass");
    size.bind(1, QString::fromLatin1(table));
    if (!size.step())
        return false;
    const double rows = size.text(0).toDouble();
    return rows >= 0 && double(keys) * 4 >= rows;
}

// A server takes all keys in one array parameter: one round trip, whatever their number. Its
// planner weighs a condition on an array key by key (half a microsecond each, near half the
// statement's time at 100,000 keys) to choose between a scan and lookups; where a scan is the
// choice, the condition goes inside CASE, which the planner does not weigh, and the server
// still hashes the keys once for the scan.
template <typename Key>
void selectByKeyArray(Database& db, const char* table, const char* columns, const char* keyColumn, const QList<Key>& keys,
    const char* arrayType, const RowReader& row)
{
    QByteArray array("{");
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i)
            array += ',';
        appendElement(array, keys[i]);
    }
    array += '}';
    const QByteArray condition = QByteArray(keyColumn) + " = ANY (?1::" + arrayType + ')';
    const QByteArray where = namesMuchOfTable(db, table, keys.size()) ? "CASE WHEN " + condition + " THEN true END" : condition;
    Statement query(db, (QByteArray("SELECT ") + columns + " FROM " + table + " WHERE " + where).constData());
    query.bindUtf8(1, array);
    while (query.step())
        row(query);
}

} // namespace

PgDatabase::PgDatabase(const QString& connectionString)
{
    const QByteArray info = connectionString.toUtf8();
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(info.constData(), &parseError);
    if (!options) {
        const QString reason = QString::fromUtf8(parseError ? parseError : "").trimmed();
        PQfreemem(parseError);
        throw DatabaseError(QStringLiteral("数据库连接参数无法识别：%1").arg(reason));
    }
    bool password = false;
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::strcmp(option->keyword, "password") == 0 && option->val && *option->val)
            password = true;
    }
    PQconninfoFree(options);
    if (password)
        throw DatabaseError(QStringLiteral("数据库连接参数中不能写密码：请把密码放在 ~/.pgpass 或环境变量 PGPASSWORD 中"));

    m_conn = PQconnectdb(info.constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DatabaseError(QStringLiteral("无法连接数据库服务器：%1").arg(reason));
    }
    // The server's notices (NOTICE, WARNING) are for a person at a console, not for clerks.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    const char* host = PQhost(m_conn);
    m_name = QStringLiteral("%1（服务器 %2）")
                 .arg(QString::fromUtf8(PQdb(m_conn)), QString::fromUtf8(host && *host ? host : "localhost"));
    connection();
}

PgDatabase::~PgDatabase()
{
    freeConnection();
    PQfinish(m_conn);
}

bool PgDatabase::isConnectionString(const QString& text)
{
    static const QRegularExpression keyValue(QStringLiteral("^\\s*[A-Za-z_]+\\s*="));
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))
        || keyValue.match(text).hasMatch();
}

PGconn* PgDatabase::connection()
{
    static constexpr const char* Session = "SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'iso_8601'";
    freeConnection();
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The server rolled back whatever the lost connection had begun: the rest of that
        // transaction must not run on a new connection, outside it. The next one reconnects.
        if (m_inTransaction)
            throw DatabaseError(QStringLiteral("与数据库服务器的连接中断，本次操作未完成，未作任何修改"));
        PQreset(m_conn);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw DatabaseError(QStringLiteral("与数据库服务器的连接已断开，重新连接失败：%1")
                                    .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
        m_sessionReady = false;
    }
    if (!m_sessionReady) {
        PQsetClientEncoding(m_conn, "UTF8");
        PGresult* result = PQexec(m_conn, Session);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!ok)
            throw DatabaseError(QStringLiteral("数据库会话无法设置：%1").arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
        m_sessionReady = true;
    }
    return m_conn;
}

void PgDatabase::fail(PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString message = resultMessage(result, m_conn);
    const bool lost = PQstatus(m_conn) != CONNECTION_OK;
    PQclear(result);
    if (lost)
        throw DatabaseError(QStringLiteral("与数据库服务器的连接中断，本次操作未完成，未作任何修改：%1").arg(message));
    if (state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0))
        throw ConflictError(QStringLiteral("数据库错误：%1").arg(message));
    throw DatabaseError(QStringLiteral("数据库错误：%1").arg(message));
}

PGconn* PgDatabase::send(const QByteArray& sql, const std::vector<std::optional<QByteArray>>& params, RowStream& stream)
{
    PGconn* conn = connection();
    std::vector<const char*> values(params.size());
    for (size_t i = 0; i < params.size(); ++i)
        values[i] = params[i] ? params[i]->constData() : nullptr;
    if (!PQsendQueryParams(conn, sql.constData(), int(params.size()), nullptr, values.data(), nullptr, nullptr, 0))
        fail(nullptr);
    if (!PQsetSingleRowMode(conn)) {
        while (PGresult* result = PQgetResult(conn))
            PQclear(result);
        throw DatabaseError(QStringLiteral("数据库错误：结果无法逐行读取"));
    }
    m_stream = &stream;
    return conn;
}

void PgDatabase::streamEnded(const RowStream& stream) noexcept
{
    if (m_stream == &stream)
        m_stream = nullptr;
}

PGconn* PgDatabase::freeConnection() noexcept
{
    if (RowStream* stream = std::exchange(m_stream, nullptr))
        stream->keepRest(m_conn);
    return m_conn;
}

std::unique_ptr<Cursor> PgDatabase::prepare(const char* sql)
{
    return std::make_unique<PgCursor>(*this, sql);
}

void PgDatabase::exec(const char* sql)
{
    PGresult* result = PQexec(connection(), sql);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        fail(result);
    PQclear(result);
}

void PgDatabase::begin()
{
    exec("BEGIN");
    m_inTransaction = true;
}

void PgDatabase::commit()
{
    exec("COMMIT");
    m_inTransaction = false;
}

void PgDatabase::rollback() noexcept
{
    m_inTransaction = false;
    if (PQstatus(freeConnection()) == CONNECTION_OK)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

std::optional<QString> PgDatabase::sessionLogin()
{
    Statement query(*this, "SELECT session_user");
    query.step();
    return query.text(0);
}

void PgDatabase::selectByKeys(
    const char* table, const char* columns, const char* keyColumn, const QList<int>& keys, const RowReader& row)
{
    selectByKeyArray(*this, table, columns, keyColumn, keys, "integer[]", row);
}

void PgDatabase::selectByKeys(
    const char* table, const char* columns, const char* keyColumn, const QList<QByteArray>& keys, const RowReader& row)
{
    selectByKeyArray(*this, table, columns, keyColumn, keys, "text[]", row);
}

void PgDatabase::applyAssignments(int, AssignmentSource source, const QDateTime&, const std::vector<Assignment>& assignments)
{
    // The server function takes the user from the login and the time from the database itself.
    // The values before go along as the checks read them, for the function to hold against the
    // trades in its update; not for a trade named twice, whose later items start from the
    // earlier ones' values.
    constexpr const char* Call = "SELECT fund_assign_trades($1, $2, $3, $4, $5, $6, $7, $8, $9)";
    constexpr unsigned Integers = BinaryArray::IntegerArrayType;
    constexpr unsigned Texts = BinaryArray::TextArrayType;
    constexpr Oid Types[] = {Integers, Integers, Integers, Integers, Texts, BinaryArray::TextType, Integers, Integers, Integers};
    constexpr int Formats[] = {1, 1, 1, 1, 1, 0, 1, 1, 1}; // binary but for the source's name
    constexpr int Parameters = int(std::size(Types));
    const QByteArray sourceName(source == AssignmentSource::Split ? "split" : "import");
    for (size_t from = 0; from < assignments.size(); from += AssignmentBatch) {
        const size_t to = std::min(assignments.size(), from + AssignmentBatch);
        const size_t mbbTo = source == AssignmentSource::Import ? to : from;
        const size_t beforeTo = namesTradeTwice(assignments, from, to) ? from : to;
        const QByteArray parameters[] = {binaryArray(BinaryArray::IntegerType, assignments, from, to, &Assignment::sn),
            valueArray(assignments, from, to, &Assignment::ztbh), valueArray(assignments, from, to, &Assignment::tzlx),
            valueArray(assignments, from, to, &Assignment::ccfl),
            binaryArray(BinaryArray::TextType, assignments, from, mbbTo, &Assignment::mbb), sourceName,
            valueArray(assignments, from, beforeTo, &Assignment::ztbhBefore),
            valueArray(assignments, from, beforeTo, &Assignment::tzlxBefore),
            valueArray(assignments, from, beforeTo, &Assignment::ccflBefore)};
        static_assert(std::size(parameters) == std::size(Types) && std::size(Formats) == std::size(Types));
        const char* values[Parameters];
        int lengths[Parameters];
        for (int i = 0; i < Parameters; ++i) {
            values[i] = parameters[i].constData();
            lengths[i] = int(parameters[i].size());
        }
        PGresult* result = PQexecParams(connection(), Call, Parameters, Types, values, lengths, Formats, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK)
            fail(result);
        PQclear(result);
    }
}

} // namespace backend
