#pragma once
// The navigation tree of business categories: TYwlbNode carries a category's type code, the
// factory of its list frame and the frame once made; TYwlbTreeView asks before the current node
// moves and before a node collapses, and tells when the current node changed.

#include "split/daVuviZarevovaFrame.h"

#include "platform/core/Event.h"

#include <QIcon>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class TYwlbNode : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 1;

    // A group node without factory (type code 0) or a category node.
    TYwlbNode(int typeCode, TFrameFactory factory, int imageIndex, int selectedIndex);

    // The node behind a tree item; nullptr for other items and for none.
    static TYwlbNode* From(QTreeWidgetItem* item);

    const int TypeCode;
    const TFrameFactory FrameFactory;
    // Set the first time the node is selected; never cleared. The form owns the frame.
    QPointer<TBaseListFrame> Frame;

    // The 20 by 20 images at the tree's indexes: 1 group, 2 category, 3 selected category.
    static QIcon TreeImage(int index);
};

class TYwlbTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TYwlbTreeView(QWidget* parent = nullptr);

    // Before the current node moves to another node: a handler that clears allowChange keeps it
    // where it is (clicks, keys and code alike). Removing every node is never refused.
    platform::Event<void(QTreeWidgetItem* node, bool& allowChange)> OnChanging;
    // When a node is about to collapse: a handler that clears allowCollapse keeps it expanded.
    platform::Event<void(QTreeWidgetItem* node, bool& allowCollapse)> OnCollapsing;

signals:
    // The current node changed (nullptr: none); after the move, never for a refused one.
    void OnChange(QTreeWidgetItem* node);

private:
    bool allowed(const QModelIndex& index) const;
};
