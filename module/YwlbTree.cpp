/*
 * Builds the category tree so that moves of the current node and collapses can be vetoed by
 * outside handlers. A selection model of its own replaces the one QTreeWidget installs; it puts
 * each requested current or selected index to the tree's handler and drops a refused request
 * before the Qt base class sees it. Accepted moves are then announced through the tree's own
 * change signal. Without a handler everything is allowed.
 */
#include "module/YwlbTree.h"

#include <QHash>
#include <QItemSelectionModel>

namespace {

// Refuses currents and selections the tree's changing event turns down.
class TChangeGuardSelectionModel : public QItemSelectionModel {
public:
    TChangeGuardSelectionModel(QAbstractItemModel* model, std::function<bool(const QModelIndex&)> allowed, QObject* parent)
        : QItemSelectionModel(model, parent)
        , m_allowed(std::move(allowed))
    {
    }

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        // An invalid index means "no current" and passes unasked, as does the index that is
        // current already.
        if (index.isValid() && index != currentIndex() && !m_allowed(index))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        // One refused index drops the whole request. The base setCurrentIndex selects before it
        // moves the current index, so a single move can ask the handler twice; it should have no
        // side effects.
        for (const QItemSelectionRange& range : selection) {
            for (const QModelIndex& index : range.indexes()) {
                if (index != currentIndex() && !m_allowed(index))
                    return;
            }
        }
        QItemSelectionModel::select(selection, command);
    }

private:
    std::function<bool(const QModelIndex&)> m_allowed;
};

} // namespace

TYwlbNode::TYwlbNode(int typeCode, TFrameFactory factory, int imageIndex, int selectedIndex)
    : QTreeWidgetItem(NodeType)
    , TypeCode(typeCode)
    , FrameFactory(factory)
{
    QIcon icon;
    icon.addPixmap(TreeImage(imageIndex).pixmap(20, 20), QIcon::Normal);
    icon.addPixmap(TreeImage(selectedIndex).pixmap(20, 20), QIcon::Selected);
    setIcon(0, icon);
}

TYwlbNode* TYwlbNode::From(QTreeWidgetItem* item)
{
    // The cast is valid because no other item class in this tree may use NodeType.
    return item && item->type() == NodeType ? static_cast<TYwlbNode*>(item) : nullptr;
}

QIcon TYwlbNode::TreeImage(int index)
{
    // Filled on first use and shared by all nodes; index 3 loads ":/form/tree_03.png".
    static QHash<int, QIcon> images;
    auto found = images.find(index);
    if (found == images.end())
        found = images.insert(index, QIcon(QStringLiteral(":/form/tree_%1.png").arg(index, 2, 10, QLatin1Char('0'))));
    return *found;
}

TYwlbTreeView::TYwlbTreeView(QWidget* parent)
    : QTreeWidget(parent)
{
    // The list widget's own current-item signal stays with the model replaced here: OnChange
    // stands in for it.
    QItemSelectionModel* previous = selectionModel();
    auto* guard = new TChangeGuardSelectionModel(
        model(), [this](const QModelIndex& index) { return allowed(index); }, this);
    setSelectionModel(guard);
    // setSelectionModel does not delete the model it replaces.
    delete previous;
    connect(guard, &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { emit OnChange(itemFromIndex(current)); });
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        bool allowCollapse = true;
        if (OnCollapsing)
            OnCollapsing(node, allowCollapse);
        // Qt emits itemCollapsed after the fact, so a refusal is carried out by expanding the node
        // again.
        if (!allowCollapse)
            node->setExpanded(true);
    });
}

bool TYwlbTreeView::allowed(const QModelIndex& index) const
{
    bool allowChange = true;
    if (OnChanging)
        OnChanging(itemFromIndex(index), allowChange);
    return allowChange;
}
