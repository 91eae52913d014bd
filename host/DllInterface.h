#pragma once
// What the module sees of the host framework package: the business-method gateway, the rowset
// conversion, the library look-up, the current user and the rights on a form.

#include "host/HostExport.h"
#include "platform/ado/Recordset.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class QWidget;

// Status below zero: failure, `error` holds the host's message (may be empty). Zero or more:
// success, `result` holds the answer's XML text. The 8-bit overload takes GB18030 bytes.
RADIREV_EXPORT int BussinessMethod(const QByteArray& method, const QByteArray& param, QVariant& result, QString& error);
RADIREV_EXPORT int BussinessMethod(const QString& method, const QString& param, QVariant& result, QString& error);

// Stores a recordset of the text's rows, or leaves `recordset` unassigned (null) when none can be made.
RADIREV_EXPORT void XmlToRecordSet(const QByteArray& xml, ado::RecordsetPtr& recordset);
RADIREV_EXPORT void XmlToRecordSet(const QString& xml, ado::RecordsetPtr& recordset);
// A business method's result as it came: its bytes go to the reader without a detour through text.
RADIREV_EXPORT void XmlToRecordSet(const QVariant& xml, ado::RecordsetPtr& recordset);

// Address of an exported function of a library of the installation, looked up at each call;
// nullptr when the library or the function cannot be loaded. "voDovori.dll" names libvoDovori.so.
RADIREV_EXPORT void* GetLibProcAddress(const QString& dllName, const char* procName);

RADIREV_EXPORT int CurrentUserID();

// The current user's rights on the form (bit 0: split and import).
RADIREV_EXPORT int GetFormGrantFunc(QWidget* form);
