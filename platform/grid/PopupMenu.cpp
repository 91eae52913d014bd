/*
 * Builds menus as trees of items that are Qt actions and can each carry a submenu. A popup menu
 * holds a root item whose child menu is the popup itself, so adding, finding and removing work the
 * same way at the top level and below. The order of entries lives in the QMenu's action list, and
 * each item keeps a link to its parent that Insert() and Remove() hold in step with it. A
 * triggered entry runs its own handler or, without one, the action it is linked to.
 */
#include "platform/grid/PopupMenu.h"

#include "platform/core/AsciiRules.h"
#include "platform/core/HandlerErrors.h"

namespace grid {

namespace {

// The caption without its hotkey markers: "&&" stands for a literal '&'.
QString stripHotkey(const QString& caption)
{
    QString plain;
    plain.reserve(caption.size());
    // Example: "&Save && E&xit" becomes "Save & Exit". A single marker is dropped, also at the
    // very end, and a double one is consumed as a pair so that its second half is not read as a
    // new marker.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&') {
            plain.append(caption[i]);
        } else if (i + 1 < caption.size() && caption[i + 1] == u'&') {
            plain.append(u'&');
            ++i;
        }
    }
    return plain;
}

} // namespace

TMenuItem::TMenuItem(QObject* owner, const QString& caption)
    : QAction(owner)
{
    SetCaption(caption);
    connect(this, &QAction::triggered, this, [this] { RunReported([this] { Click(); }); });
}

// Makes the root item of a popup menu; the nullptr argument only selects this overload. The root
// borrows the menu as its child menu and does not own it.
TMenuItem::TMenuItem(TPopupMenu* menu, std::nullptr_t)
    : QAction(menu)
    , m_rootOf(menu)
    , m_children(menu)
{
}

TMenuItem::~TMenuItem()
{
    if (m_rootOf)
        return; // the menu's own entries go with the menu
    if (m_children) {
        // Child items belong to the owner they were created with, not to this submenu, so they can
        // outlive it. Their parent links are cleared before the submenu is deleted, or they would
        // point to a dead item.
        for (QAction* action : m_children->actions()) {
            if (auto* child = qobject_cast<TMenuItem*>(action))
                child->m_parent = nullptr;
        }
        delete m_children;
    }
}

void TMenuItem::SetCaption(const QString& caption)
{
    m_caption = caption;
    showCaption();
}

void TMenuItem::showCaption()
{
    setSeparator(IsLine());
    // A separator with a text is drawn as a section heading: the line carries none.
    if (IsLine()) {
        setText(QString());
        return;
    }
    QString text = m_caption;
    // QMenu shows what follows a tab in its shortcut column. The addition goes into the action's
    // text only; m_caption stays without it, so Find() compares plain captions.
    if (m_action && !m_action->shortcut().isEmpty())
        text += u'\t' + m_action->shortcut().toString(QKeySequence::NativeText);
    setText(text);
}

void TMenuItem::SetChecked(bool checked)
{
    // An action that is not checkable never reports itself as checked, so this comes first.
    // Unchecking leaves the item checkable.
    if (checked)
        setCheckable(true);
    setChecked(checked);
}

bool TMenuItem::Default() const
{
    // The default entry is recorded in the menu that contains the item, so an item without a
    // parent is never the default.
    const QMenu* menu = m_parent ? m_parent->childMenu(false) : nullptr;
    return menu && menu->defaultAction() == this;
}

void TMenuItem::SetDefault(bool on)
{
    QMenu* menu = m_parent ? m_parent->childMenu(true) : nullptr;
    if (!menu)
        return;
    if (on)
        menu->setDefaultAction(this);
    else if (menu->defaultAction() == this)
        menu->setDefaultAction(nullptr);
}

void TMenuItem::SetAction(QAction* action)
{
    if (m_action == action)
        return;
    disconnect(m_actionChanged);
    m_action = action;
    if (action) {
        m_actionChanged = connect(action, &QAction::changed, this, &TMenuItem::showActionState);
        showActionState();
    } else {
        // Unlinking keeps the caption, icon and states last copied from the action; only the
        // shortcut text disappears.
        showCaption();
    }
}

void TMenuItem::showActionState()
{
    // The shortcut is shown, not taken over: the action alone answers the key.
    m_caption = m_action->text();
    setIcon(m_action->icon());
    setEnabled(m_action->isEnabled());
    setVisible(m_action->isVisible());
    // Checkable is copied before checked, since the check mark depends on it. Each change of the
    // action copies everything again and so replaces a caption set on the item in between.
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
    showCaption();
}

void TMenuItem::Click()
{
    // The item's own handler takes precedence and replaces the linked action's trigger; the two do
    // not both run.
    if (OnClick)
        OnClick(this);
    else if (m_action)
        m_action->trigger();
}

QMenu* TMenuItem::childMenu(bool create) const
{
    // The submenu is made on first need. Queries pass false, so merely counting or searching does
    // not turn a plain entry into one with a submenu.
    if (!m_children && create) {
        m_children = new QMenu();
        const_cast<TMenuItem*>(this)->setMenu(m_children);
    }
    return m_children;
}

int TMenuItem::Count() const
{
    const QMenu* menu = childMenu(false);
    return menu ? int(menu->actions().size()) : 0;
}

TMenuItem* TMenuItem::Items(int index) const
{
    const QMenu* menu = childMenu(false);
    if (!menu || index < 0 || index >= menu->actions().size())
        return nullptr;
    // A plain QAction in the menu yields nullptr although Count() includes it, so callers looping
    // over the items must check the result.
    return qobject_cast<TMenuItem*>(menu->actions().at(index));
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    const QMenu* menu = childMenu(false);
    return menu ? int(menu->actions().indexOf(const_cast<TMenuItem*>(item))) : -1;
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item || item == this)
        return;
    // An item has one parent at a time, so it is taken out of the old one first, and index refers
    // to the list after that. In A, B, C, Insert(1, A) gives B, A, C. A negative index or one past
    // the end appends.
    if (item->m_parent)
        item->m_parent->Remove(item);
    QMenu* menu = childMenu(true);
    const QList<QAction*> actions = menu->actions();
    QAction* before = index >= 0 && index < actions.size() ? actions.at(index) : nullptr;
    menu->insertAction(before, item);
    item->m_parent = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
    if (!item || item->m_parent != this)
        return;
    childMenu(true)->removeAction(item);
    // The item is detached, not deleted; it stays with its owner and can be inserted elsewhere.
    item->m_parent = nullptr;
}

TMenuItem* TMenuItem::Find(const QString& caption) const
{
    const QString wanted = stripHotkey(caption);
    for (int i = 0; i < Count(); ++i) {
        TMenuItem* item = Items(i);
        if (item && stripHotkey(item->Caption()).compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

TPopupMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item->m_rootOf;
}

TPopupMenu::TPopupMenu(QWidget* parent)
    : QMenu(parent)
    , m_root(new TMenuItem(this, nullptr))
{
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(QWidget* control, const QPoint& globalPos)
{
    // The control is stored before OnPopup so that the handler can ask for it, and the handler
    // runs before the menu is shown so that its changes to the entries are visible.
    m_popupComponent = control;
    if (OnPopup)
        OnPopup(this);
    popup(globalPos);
}

TMenuItem* TPopupMenu::FindMenuPath(const QString& path, bool create, platform::Event<void(TMenuItem*)>::Function handler)
{
    const QString trimmed = platform::trimmedBlanks(path).toString();
    if (trimmed.isEmpty())
        return nullptr;
    TMenuItem* item = m_root;
    // "File|Export" looks for File at the top level and for Export beneath it, ignoring case and
    // hotkey markers. An empty piece, as in "File||Export", ends the search with nullptr.
    for (const QString& piece : trimmed.split(u'|')) {
        if (piece.isEmpty())
            return nullptr;
        TMenuItem* child = item->Find(piece);
        if (!child && create) {
            // New items are owned by the popup menu at every depth, not by their parent item.
            child = new TMenuItem(this, piece);
            item->Add(child);
        }
        if (!child)
            return nullptr;
        item = child;
    }
    // The handler goes to the last item of the path whether that item was found or just created;
    // the items on the way to it get none.
    item->OnClick.set(std::move(handler));
    return item;
}

} // namespace grid
