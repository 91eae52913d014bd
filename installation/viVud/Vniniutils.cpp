// Settings files read and written line by line, so that comments, order and unknown lines of
// the host's file survive a write.

#include "host/Vniniutils.h"
#include "host/CodePage.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

EIniFileError::EIniFileError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace {

class IniText {
public:
    // A missing file is an empty one; so is an unreadable one for reading (see unreadable()).
    explicit IniText(const QString& fileName)
    {
        QFile file(fileName);
        if (fileName.isEmpty() || !file.exists())
            return;
        if (!file.open(QIODevice::ReadOnly)) {
            m_unreadable = true;
            return;
        }
        const QString text = FromCodePage(file.readAll());
        if (text.contains(QLatin1String("\r\n")))
            m_lineEnd = QStringLiteral("\r\n");
        m_lines = text.split(QLatin1Char('\n'));
        for (QString& line : m_lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
    }

    std::optional<QString> value(const QString& section, const QString& key) const
    {
        const auto at = find(section, key);
        if (!at.keyLine)
            return std::nullopt;
        const QString& line = m_lines[*at.keyLine];
        return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }

    void setValue(const QString& section, const QString& key, const QString& value)
    {
        const auto at = find(section, key);
        if (at.keyLine) {
            const QString& line = m_lines[*at.keyLine];
            m_lines[*at.keyLine] = line.left(line.indexOf(QLatin1Char('='))) + QLatin1Char('=') + value;
            return;
        }
        const QString entry = key + QLatin1Char('=') + value;
        if (at.lastOfSection) {
            m_lines.insert(*at.lastOfSection + 1, entry);
            return;
        }
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(entry);
    }

    // The file exists but could not be read: writing it would lose its content.
    bool unreadable() const { return m_unreadable; }

    QByteArray bytes() const { return ToCodePage(m_lines.join(m_lineEnd) + m_lineEnd); }

private:
    struct Place {
        std::optional<qsizetype> keyLine; // the key's line
        std::optional<qsizetype> lastOfSection; // last non-blank line of the section (its header at least)
    };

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
            const QString& line = m_lines[i];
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

    QStringList m_lines;
    QString m_lineEnd = QStringLiteral("\n");
    bool m_unreadable = false;
};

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
    const std::optional<QString> text = IniText(fileName).value(section, key);
    if (!text)
        return;
    bool ok = false;
    const int number = text->toInt(&ok, 10);
    if (ok)
        value = number;
}

void ReadIniValue(const QString& fileName, const QString& section, const QString& key, QString& value)
{
    if (const std::optional<QString> text = IniText(fileName).value(section, key))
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

    IniText ini(fileName);
    if (ini.unreadable())
        throw EIniFileError(QStringLiteral("设置文件“%1”无法读取，未写入").arg(fileName));
    ini.setValue(section.trimmed(), key.trimmed(), text);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.bytes()) < 0 || !file.commit())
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
