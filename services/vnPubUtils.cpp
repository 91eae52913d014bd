/*
 * Calls functions of the common library and turns their answers into dictionary lists, a date or a
 * recordset. Every request first resolves its function by name and takes its fallback when that
 * yields null. Texts go out as code-page bytes held by CodePageText for the length of the call,
 * and dates come back as OLE day counts that fromOleDate converts.
 */
#include "services/vnPubUtils.h"

#include "host/CodePage.h"
#include "host/DllInterface.h"
#include "host/Vniniutils.h"
#include "host/voDovori.h"

#include <algorithm>
#include <cmath>

#include <QScopeGuard>

namespace {

// The cast is unchecked: Function has to match the signature the library really has under this
// name.
template <typename Function>
Function commonFunction(const char* name)
{
    return reinterpret_cast<Function>(GetLibProcAddress(QString::fromLatin1(voDovoriDllName), name));
}

// An empty text travels as a null pointer; the bytes live as long as the holder.
class CodePageText {
public:
    explicit CodePageText(const QString& text)
        : m_bytes(ToCodePage(text))
        , m_empty(text.isEmpty())
    {
    }
    const char* get() const { return m_empty ? nullptr : m_bytes.constData(); }

private:
    QByteArray m_bytes;
    bool m_empty;
};

bool isAccountSetDictionary(const QString& name)
{
    return name == QStringLiteral("用户账套") || name == QStringLiteral("基金账套") || name == QStringLiteral("管理账套");
}

// An OLE automation date: whole days since 1899-12-30, the fraction the time of day (counted
// forwards also before that day). Invalid when the value cannot be a date.
QDateTime fromOleDate(double value)
{
    constexpr double MaxDays = 2958465.0; // 9999-12-31
    if (!std::isfinite(value) || std::fabs(value) > MaxDays)
        return {};
    const double days = std::trunc(value);
    // The fraction is taken without its sign: 2.75 gives 1900-01-01 18:00, and -1.25 gives
    // 1899-12-29 06:00.
    qint64 msecs = std::llround(std::fabs(value - days) * 86400000.0);
    qint64 dayCount = qint64(days);
    // Rounding can reach a full day, which is no valid time: 1.999999999 rounds to 86400000 ms and
    // becomes day 2, 00:00.
    if (msecs >= 86400000) {
        msecs -= 86400000;
        dayCount += 1;
    }
    return QDateTime(QDate(1899, 12, 30).addDays(dayCount), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace

int LoadDictionary(const QString& name, platform::TStringList& keys, platform::TStringList& names)
{
    return LoadDictionary(name, keys, names, isAccountSetDictionary(name));
}

int LoadDictionary(const QString& name, platform::TStringList& keys, platform::TStringList& names, bool showCodes)
{
    const auto fill = commonFunction<FillDictionaryToItemsFunc>(FillDictionaryToItemsName);
    if (!fill)
        return 0;
    names.BeginUpdate();
    keys.BeginUpdate();
    // Closes both updates on every way out, also when an exception leaves the function.
    const auto update = qScopeGuard([&] {
        names.EndUpdate();
        keys.EndUpdate();
    });
    const CodePageText dictionary(name);
    const int count = fill(dictionary.get(), &keys, &names);
    // The library promises count entries in both lists; a shorter list is not read past its end.
    const int shown = std::min({count, keys.Count(), names.Count()});
    if (showCodes) {
        for (int i = 0; i < shown; ++i)
            names.Put(i, keys[i] + QLatin1Char('_') + names[i]);
    }
    // The library's own count, even where it exceeds the entries that got a code prefix.
    return count;
}

QDateTime DatabaseDate()
{
    if (const auto databaseDate = commonFunction<GetDatabaseDateFunc>(GetDatabaseDateName)) {
        const QDateTime answer = fromOleDate(databaseDate());
        if (answer.isValid())
            return answer;
    }
    return QDateTime::currentDateTime();
}

QDate DefaultBusinessDate()
{
    int step = 0;
    ReadIniValue(IniFilename(), QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), step);
    // A negative step goes back: -1 gives the day before the database's day.
    return DatabaseDate().addDays(step).date();
}

bool ReadWorkbook(const QString& query, const QString& fileName, bool option, ado::RecordsetPtr& recordset,
    QString& error)
{
    recordset.reset();
    error.clear();
    const auto read = commonFunction<ReadExcelFileFunc>(ReadExcelFileName);
    if (!read)
        return false;
    // Named holders, because read gets bare pointers into their bytes, which must stay alive until
    // it returns.
    const CodePageText queryText(query);
    const CodePageText file(fileName);
    return read(queryText.get(), file.get(), option ? 1 : 0, &recordset, &error) == 1;
}
