#pragma once
// Settings files in INI form (sections and keys compared with ASCII case ignored, GB18030 text).
// Writing keeps every other line of the file as it was.

#include "host/HostExport.h"

#include <QString>
#include <QVariant>

#include <stdexcept>

// A settings file that cannot be written.
class VIVUD_EXPORT EIniFileError : public std::runtime_error {
public:
    explicit EIniFileError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// `value` keeps what the caller preset when the file, the section or the key is missing, and
// for the integer form also when the stored text is not a decimal integer.
VIVUD_EXPORT void ReadIniValue(const QString& fileName, const QString& section, const QString& key, int& value);
VIVUD_EXPORT void ReadIniValue(const QString& fileName, const QString& section, const QString& key, QString& value);

// Stores the value's text under the section and key, creating the file, section or key as
// needed. Throws EIniFileError when the file cannot be written.
VIVUD_EXPORT void WriteIniValue(const QString& fileName, const QString& section, const QString& key,
    const QVariant& value);

// The host's settings file: the host executable's path with its extension replaced by ".ini"
// (appended when it has none).
VIVUD_EXPORT QString IniFilename();
