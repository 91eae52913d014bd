#pragma once
// Parts of the grid that only the grid uses: the cell painter, the title row, the row indicator
// and the view that keeps the frozen columns in place.

#include "platform/grid/ColumnEh.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QTableView>

namespace grid {

class TDBGridEh;

// Paints a data cell: colours from the cell-parameters events, the column's own look, then the
// draw-cell event, with the painted row made the dataset's active row throughout.
class TGridCellDelegate : public QAbstractItemDelegate {
public:
    explicit TGridCellDelegate(TDBGridEh* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintDefault(QPainter& painter, const QRect& rect, const TColumnEh& column, const TColCellParamsEh& params) const;
    void paintLines(QPainter& painter, const QRect& cell) const;

    TDBGridEh* m_grid;
};

// Title row: captions with their alignment, sort markers, raised or flat, buttons in title-button mode.
class TGridTitleHeader : public QHeaderView {
public:
    TGridTitleHeader(TDBGridEh* grid, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TDBGridEh* m_grid;
    int m_pressed = -1;
};

// Row indicator: a fixed column that marks the current row.
class TGridIndicator : public QHeaderView {
public:
    static constexpr int Width = 12;
    explicit TGridIndicator(TDBGridEh* grid);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TDBGridEh* m_grid;
};

// Lies over the grid's first columns and shows only the frozen ones, with the grid's model,
// selection and painter; it scrolls with the grid vertically and never sideways.
class TFrozenColumnsView : public QTableView {
public:
    explicit TFrozenColumnsView(TDBGridEh* grid);
};

// Raised or sunken edge of a fixed or 3D cell, inside rect.
void paintEdge(QPainter& painter, const QRect& rect, const QPalette& palette, bool raised);

} // namespace grid
