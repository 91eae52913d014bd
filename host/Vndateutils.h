#pragma once
// Date texts of the shared UI package.

#include "host/HostExport.h"

#include <QDate>
#include <QString>

// The host's text form of a date, yyyy-MM-dd, as its business methods accept it; empty for an
// invalid date.
VIVUD_EXPORT QString vnDateToStr(const QDate& date);
