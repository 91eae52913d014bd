// Settings files read line by line and written by splicing one line's bytes, so that comments,
// order, unknown lines and bytes the code page cannot decode survive a write untouched.

#include "host/Vniniutils.h"
#include "host/CodePage.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

// Lines as stored: a write splices the bytes of one line and leaves every other byte alone, so
// that nothing the code page cannot carry through a decode and an encode is lost.
struct IniLine {
    QByteArray bytes; // without the line end
    QByteArray end; // "\n", "\r\n", or empty for a last line without one
    QString text; // decoded, without the line end
};

class IniText {
public:
    // A missing file is an empty one; so are an unreadable one and one past the size bound for
    // reading (see problem()).
    explicit IniText(const QString& fileName)
    {
        QFile file(fileName);
        if (fileName.isEmpty() || !file.exists())
            return;
        if (!file.open(QIODevice::ReadOnly)) {
            m_problem = QStringLiteral("无法读取：%1").arg(file.errorString());
            m_unread = true;
            return;
        }
        const QByteArray bytes = file.read(MaxSettingsFileSize + 1);
        if (file.error() != QFileDevice::NoError) {
            m_problem = QStringLiteral("无法读取：%1").arg(file.errorString());
            m_unread = true;
            return;
        }
        if (bytes.size() > MaxSettingsFileSize) {
            m_problem = QStringLiteral("超过 %1 字节的上限").arg(MaxSettingsFileSize);
            m_unread = true;
            return;
        }
        split(bytes);
    }

    std::optional<QString> value(const QString& section, const QString& key) const
    {
        const auto at = find(section, key);
        if (!at.keyLine)
            return std::nullopt;
        const QString& line = m_lines[*at.keyLine].text;
        return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }

    // `encoded` is `value` in the code page.
    void setValue(const QString& section, const QString& key, const QString& value, const QByteArray& encoded)
    {
        const auto at = find(section, key);
        if (at.keyLine) {
            // '=' is never part of a multi-byte GB18030 character: its byte is its place.
            IniLine& line = m_lines[*at.keyLine];
            line.bytes = line.bytes.left(line.bytes.indexOf('=') + 1) + encoded;
            line.text = line.text.left(line.text.indexOf(QLatin1Char('=')) + 1) + value;
            return;
        }
        const QString entry = key + QLatin1Char('=') + value;
        if (at.lastOfSection) {
            insert(*at.lastOfSection + 1, entry);
            return;
        }
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            insert(m_lines.size(), QString());
        insert(m_lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        insert(m_lines.size(), entry);
    }

    // Why the file cannot be written back as it was: it could not be read, it is past the
    // bound, or a line does not come back from the code page as stored. Empty when it can.
    const QString& problem() const { return m_problem; }
    // The file exists but none of it was read.
    bool unread() const { return m_unread; }

    QByteArray bytes() const
    {
        QByteArray out;
        for (const IniLine& line : m_lines)
            out += line.bytes + line.end;
        return out;
    }

private:
    struct Place {
        std::optional<qsizetype> keyLine; // the key's line
        std::optional<qsizetype> lastOfSection; // last non-blank line of the section (its header at least)
    };

    // Line feeds never occur inside a GB18030 character and an undecodable byte stands for one
    // character, so the decoded text has the lines of the bytes.
    void split(const QByteArray& bytes)
    {
        const QString text = FromCodePage(bytes);
        const bool exact = ToCodePage(text) == bytes;
        const QStringList texts = text.split(QLatin1Char('\n'));
        bool endSeen = false;
        qsizetype from = 0;
        for (qsizetype i = 0; from < bytes.size(); ++i) {
            const qsizetype feed = bytes.indexOf('\n', from);
            IniLine line;
            line.bytes = bytes.mid(from, feed < 0 ? -1 : feed - from);
            line.text = texts.value(i);
            if (feed >= 0) {
                line.end = QByteArrayLiteral("\n");
                if (line.bytes.endsWith('\r')) {
                    line.bytes.chop(1);
                    line.text.chop(1);
                    line.end = QByteArrayLiteral("\r\n");
                }
                if (!endSeen)
                    m_lineEnd = line.end;
                endSeen = true;
            }
            if (!exact && m_problem.isEmpty() && ToCodePage(line.text) != line.bytes)
                m_problem = QStringLiteral("第 %1 行不是有效的 GB18030 文本，写入会改变它").arg(i + 1);
            m_lines.append(line);
            from = feed < 0 ? bytes.size() : feed + 1;
        }
        if (!exact && m_problem.isEmpty())
            m_problem = QStringLiteral("内容不是有效的 GB18030 文本，写入会改变它");
    }

    // A line put after a last line without an end gives that line one.
    void insert(qsizetype at, const QString& text)
    {
        if (at > 0 && m_lines[at - 1].end.isEmpty())
            m_lines[at - 1].end = m_lineEnd;
        m_lines.insert(at, IniLine{ToCodePage(text), m_lineEnd, text});
    }

    static std::optional<QString> sectionName(const QString& line)
    {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(QLatin1Char('[')))
            return std::nullopt;
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        return trimmed.mid(1, close - 1).trimmed();
    }

    Place find(const QString& section, const QString& key) const
    {
        Place place;
        bool inSection = false;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const QString& line = m_lines[i].text;
            if (const auto name = sectionName(line)) {
                inSection = name->compare(section, Qt::CaseInsensitive) == 0;
                if (inSection)
                    place.lastOfSection = i;
                continue;
            }
            if (!inSection || line.trimmed().isEmpty())
                continue;
            place.lastOfSection = i;
            if (line.trimmed().startsWith(QLatin1Char(';')))
                continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && !place.keyLine && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                place.keyLine = i;
        }
        return place;
    }

    QList<IniLine> m_lines;
    QByteArray m_lineEnd = QByteArrayLiteral("\n"); // the file's first line end
    QString m_problem;
    bool m_unread = false;
};

// Reading never fails: a file that cannot be read gives the defaults, and says why in the log.
IniText readable(const QString& fileName)
{
    IniText ini(fileName);
    if (ini.unread())
        qWarning("settings file %s is read as empty: %s", qUtf8Printable(fileName), qUtf8Printable(ini.problem()));
    return ini;
}

QString iniText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}

// A line break or a bracket in a name would change the file's structure, not just one value.
void checkPlain(const QString& what, const QString& text, const QString& forbidden)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || forbidden.contains(c))
            throw EIniFileError(QStringLiteral("设置文件的%1“%2”含有不允许的字符").arg(what, text));
    }
}

} // namespace

void ReadIniValue(const QString& fileName, const QString& section, const QString& key, int& value)
{
    const std::optional<QString> text = readable(fileName).value(section, key);
    if (!text)
        return;
    bool ok = false;
    const int number = text->toInt(&ok, 10);
    if (ok)
        value = number;
}

void ReadIniValue(const QString& fileName, const QString& section, const QString& key, QString& value)
{
    if (const std::optional<QString> text = readable(fileName).value(section, key))
        value = *text;
}

void WriteIniValue(const QString& fileName, const QString& section, const QString& key, const QVariant& value)
{
    const QString text = iniText(value);
    checkPlain(QStringLiteral("节名"), section, QStringLiteral("[]"));
    checkPlain(QStringLiteral("键名"), key, QStringLiteral("=[;"));
    checkPlain(QStringLiteral("值"), text, QString());
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty())
        throw EIniFileError(QStringLiteral("设置文件“%1”的节名和键名不能为空").arg(fileName));

    if (text.size() > MaxSettingsFileSize)
        throw EIniFileError(QStringLiteral("设置文件“%1”的值超过 %2 字节的上限，未写入").arg(fileName).arg(MaxSettingsFileSize));
    const QByteArray encoded = ToCodePage(text);
    if (FromCodePage(encoded) != text)
        throw EIniFileError(QStringLiteral("设置文件“%1”的值含有 GB18030 无法表示的字符，未写入").arg(fileName));

    IniText ini(fileName);
    if (!ini.problem().isEmpty())
        throw EIniFileError(QStringLiteral("设置文件“%1”%2，未写入").arg(fileName, ini.problem()));
    ini.setValue(section.trimmed(), key.trimmed(), text, encoded);
    const QByteArray bytes = ini.bytes();
    if (bytes.size() > MaxSettingsFileSize)
        throw EIniFileError(QStringLiteral("设置文件“%1”写入后会超过 %2 字节的上限，未写入").arg(fileName).arg(MaxSettingsFileSize));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        throw EIniFileError(QStringLiteral("设置文件“%1”无法写入：%2").arg(fileName, file.errorString()));
}

QString IniFilename()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    QString name = exe.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return exe.absolutePath() + QLatin1Char('/') + name + QStringLiteral(".ini");
}
