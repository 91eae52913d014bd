#pragma once
// Which number formats of a workbook, .xls and .xlsx alike, show a number as a date, a
// date-time or a time, and a serial of the 1904 date system (days since 1904-01-01) in the 1900
// system that XlsCell keeps.

#include "installation/workbook/XlsCells.h"

#include <string_view>

namespace workbook {

// Number when the format shows no date or time.
xlscells::Kind builtInFormatKind(int numFmtId);
// From a format code (UTF-8) such as "yyyy-mm-dd hh:mm" or "0.00": date letters (y, d, e; m not next
// to h or s) and time letters (h, s; m next to them) outside quotes, escapes and brackets, in
// the section for positive numbers; elapsed-time brackets ([h], [mm], [ss]) are time.
xlscells::Kind formatCodeKind(std::string_view code);

// The serial in the 1900 date system (1462 days later in the 1904 system).
double serial1900(double serial, bool date1904);

} // namespace workbook
