#pragma once
// Which number formats of an .xlsx workbook show a number as a date, a date-time or a time, and
// the text that a date serial number shows in each, as the spreadsheet computes it: days since
// 1900-01-00 with the fictitious 1900-02-29 (serial 60), or since 1904-01-01 in a workbook
// with the 1904 date system.

#include "installation/workbook/XlsCells.h"

#include <string>
#include <string_view>

namespace workbook {

// Number when the format shows no date or time.
xlscells::Kind builtInFormatKind(int numFmtId);
// From a format code such as "yyyy-mm-dd hh:mm" or "0.00": date letters (y, d, e; m not next
// to h or s) and time letters (h, s; m next to them) outside quotes, escapes and brackets, in
// the section for positive numbers; elapsed-time brackets ([h], [mm], [ss]) are time.
xlscells::Kind formatCodeKind(std::string_view code);

// Appends yyyy-MM-dd, yyyy-MM-dd hh:mm:ss or hh:mm:ss for a Date, DateTime or Time kind; false
// (nothing appended) when the serial is no date the spreadsheet shows (negative, past 9999).
bool appendSerialText(double serial, bool date1904, xlscells::Kind kind, std::string& out);

// The serial in the 1900 date system.
double serial1900(double serial, bool date1904);

} // namespace workbook
