#pragma once
// The host's 8-bit code page, GB18030: the byte form of texts wherever a byte format is fixed
// (8-bit call arguments of the host libraries, settings files).

#include "host/HostExport.h"

#include <QByteArray>
#include <QString>

// Every character has a GB18030 form; an unpaired surrogate becomes a replacement character.
RADIREV_EXPORT QByteArray ToCodePage(const QString& text);
// Bytes that are not GB18030 become U+FFFD, one per undecodable byte.
RADIREV_EXPORT QString FromCodePage(const QByteArray& bytes);
// A null-terminated text; nullptr is the empty text.
RADIREV_EXPORT QString FromCodePage(const char* text);
