#pragma once
// Settings files in INI form (sections and keys compared with ASCII case ignored, GB18030 text).
// Writing a key changes that key's line, or adds it, and no other byte of the file. A file holds
// at most MaxSettingsFileSize bytes: a larger one reads as empty (with a warning in the log) and
// is not written.

#include "host/HostExport.h"
#include "platform/core/MessageError.h"

#include <QString>
#include <QVariant>

inline constexpr qint64 MaxSettingsFileSize = 1024 * 1024;

// A settings file that cannot be written.
class VIVUD_EXPORT EIniFileError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

// `value` keeps what the caller preset when the file, the section or the key is missing, and
// for the integer form also when the stored text is not a decimal integer.
VIVUD_EXPORT void ReadIniValue(const QString& fileName, const QString& section, const QString& key, int& value);
VIVUD_EXPORT void ReadIniValue(const QString& fileName, const QString& section, const QString& key, QString& value);

// Stores the value's text under the section and key, creating the file, section or key as
// needed. Throws EIniFileError, and leaves the file as it was, when it cannot be written, is past
// the size bound, or cannot be read back exactly as stored (bytes that are not GB18030).
VIVUD_EXPORT void WriteIniValue(const QString& fileName, const QString& section, const QString& key,
    const QVariant& value);

// The host's settings file: the host executable's path with its extension replaced by ".ini"
// (appended when it has none).
VIVUD_EXPORT QString IniFilename();
