#pragma once
// The text grammars of the list frame: delimited lists (key fields, value lists, column
// specification pairs) and the column specification applied to a grid column.

#include <QChar>
#include <QString>
#include <QStringList>

namespace grid {
class TColumnEh;
}

namespace framework_detail {

// Splits a delimited list in the manner of the class library's delimited text: blanks and control
// characters also end an item and are dropped; an item that begins with a double quote runs to
// the closing quote and may hold blanks and delimiters ("" inside stands for one quote). Empty
// items are left out: no caller can use one.
QStringList SplitDelimited(const QString& text, QChar delimiter);

// LookField as stored: blanks trimmed, ";" and "|" read as ",", then one leading and one trailing
// "," dropped.
QString NormaliseLookField(const QString& value);

// Applies "key=value" pairs (WIDTH, TITLE, ALIGN/ALIGNMENT, WORDWRAP, CHECKBOX/CHECKBOXS,
// AUTOWIDTH, INDEX) to the column; a pair that cannot be used is skipped and the column keeps
// that setting. A width is multiplied by widthScale (the frame's pixels per specified pixel)
// and truncated.
void ApplyColumnSpec(grid::TColumnEh& column, const QString& spec, double widthScale);

} // namespace framework_detail
