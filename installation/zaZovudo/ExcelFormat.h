#pragma once
// The grid's display formats (the class library's pattern languages, see FormatFloat.h) as Excel
// number formats, so that a written cell keeps its number and shows what the grid shows.
//
// Numbers, section by section ("positive;negative;zero"):
// - '0' and '#' stay digit placeholders; the first '.' stays the decimal point, later ones go.
// - Any ',' asks for grouping: the integer part becomes Excel's "#,##0" form with the same number
//   of '0' (minimum digits), so "####,0.00" gives "#,##0.00" and "0,000" gives "0,000". Excel
//   would read a ',' after the last digit as "divide by 1000", which the pattern never meant.
// - "E+" "E-" "e+" "e-" with their '0's stay scientific notation.
// - Everything else is literal text, quoted for Excel ('%' and the like are not operators there).
// - An empty negative section shows the positive one with a '-', an empty zero section the
//   positive one, as the pattern language does; an empty positive section is General.
// Dates: y yy -> yy, yyy yyyy -> yyyy; m mm and minutes after h as they are; mmm mmmm and
// ddddd/dddddd/c/t/tt through the Chinese locale's forms (month numbers with "月"); ddd dddd the
// day names; n nn minutes; s ss; z zzz thousandths; am/pm a/p ampm Excel's markers; '/' the date
// separator '-'; ':', '.', '-' and blanks as they are; quoted text and any other character
// quoted as a literal.

#include <QString>

namespace reports {

QString excelNumberFormat(const QString& pattern);
QString excelDateFormat(const QString& pattern);

inline const QString ExcelDateFormat = QStringLiteral("yyyy-mm-dd");
inline const QString ExcelDateTimeFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss");
inline const QString ExcelTimeFormat = QStringLiteral("hh:mm:ss");

} // namespace reports
