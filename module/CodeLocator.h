#pragma once
// The search of the code locate/filter bar over a list's dataset: in locate mode the first trade
// whose market code (vc_isin) begins with the typed text becomes the current row, in filter mode
// only such trades are shown. Matching is the recordset's LIKE, so letter case is ignored. A '*'
// or '%' is no character of a market code but a wildcard of LIKE, which could not stand where it
// was typed: a text holding one is refused before any condition is made, and the caller says so.

#include <QString>
#include <Qt>

namespace data {
class TDataSet;
}
namespace grid {
class TDBGridEh;
}

enum class TCodePosMode { Locate,
    Filter };

// vc_isin like '<text with every single quote doubled>%'
QString CodePosCondition(const QString& text);

// True when the text holds a wildcard of LIKE ('*' or '%').
bool HasWildcard(const QString& text);

// Switches the dataset's filtering off and, unless the text is empty or refused (a wildcard;
// the result is then false), locates or filters by the condition. Locate searches a read-only
// clone of the dataset's recordset in the list's sort order from its first row and moves the
// dataset there by bookmark; without a match (or without a recordset) the current row stays.
// Once the condition is built the grid is repainted, also when the search raised.
bool ApplyCodePos(data::TDataSet& dataSet, grid::TDBGridEh* grid, const QString& text, TCodePosMode mode);

// Moves the input focus to the grid and posts the key to it once more, so that the grid, now
// focused, moves its current row as for a key of its own.
void PassKeyToGrid(grid::TDBGridEh* grid, int key, Qt::KeyboardModifiers modifiers);
