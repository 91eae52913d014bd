// The settings reader and writer over arbitrary files: the file's bytes, then a section, a key
// and a value, separated by NUL bytes. Reading never fails; a refused write leaves the file as
// it was; a write changes one line (or adds one) and reads back; writing again changes nothing.

#include "host/Vniniutils.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// In memory where the system offers it: every input writes the file twice.
const QString& settingsPath()
{
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz_settings-XXXXXX")
                                                                             : QDir::tempPath() + QStringLiteral("/fuzz_settings-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    return path;
}

QByteArray fileBytes()
{
    QFile file(settingsPath());
    check(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The old bytes that a write replaced, between what the two files share at each end, lie
// within one line.
bool oneLineChanged(const QByteArray& before, const QByteArray& after)
{
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
        && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return !before.mid(prefix, before.size() - prefix - suffix).contains('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayList parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString section = QString::fromUtf8(parts.value(1, "SysInfo")).trimmed();
    const QString key = QString::fromUtf8(parts.value(2, "AccountDateStep")).trimmed();
    const QString value = QString::fromUtf8(parts.value(3));
    {
        QFile file(settingsPath());
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(parts.value(0)) == parts.value(0).size());
    }

    int number = 7;
    ReadIniValue(settingsPath(), section, key, number);
    QString text;
    ReadIniValue(settingsPath(), section, key, text);

    const QByteArray before = fileBytes();
    try {
        WriteIniValue(settingsPath(), section, key, value);
    } catch (const EIniFileError&) {
        check(fileBytes() == before);
        return 0;
    }
    const QByteArray after = fileBytes();
    check(oneLineChanged(before, after));
    QString back;
    ReadIniValue(settingsPath(), section, key, back);
    check(back == value.trimmed());
    WriteIniValue(settingsPath(), section, key, value);
    check(fileBytes() == after);
    return 0;
}
