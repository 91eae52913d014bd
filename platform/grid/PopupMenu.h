#pragma once
// Context menu and its entries in the manner of the class library's menus: entries form a tree
// under the menu's root entry, carry a tag, a check mark, a click handler and optionally an
// action whose caption, icon, shortcut text, enabled and visible state they show. The menu tells
// whom it was opened for and raises OnPopup before it shows.

#include "platform/core/Event.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace grid {

class TPopupMenu;

class TMenuItem : public QAction {
    Q_OBJECT
public:
    // An entry owned by owner (the menu, normally); not yet in any entry's children.
    explicit TMenuItem(QObject* owner, const QString& caption = {});
    ~TMenuItem() override;

    // The caption "-" makes the entry a separator line.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    bool IsLine() const { return m_caption == QLatin1String("-"); }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    // The default entry of its parent's menu (shown in bold).
    bool Default() const;
    void SetDefault(bool on);

    // The entry shows the action's state and a click runs the action unless OnClick is set.
    QAction* Action() const { return m_action; }
    void SetAction(QAction* action);

    // Choosing the entry: OnClick when set, otherwise the action's trigger.
    void Click();
    platform::Event<void(TMenuItem* sender)> OnClick;

    TMenuItem* Parent() const { return m_parent; }
    int Count() const;
    TMenuItem* Items(int index) const; // nullptr outside the list
    int IndexOf(const TMenuItem* item) const;
    int MenuIndex() const { return m_parent ? m_parent->IndexOf(this) : -1; }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item); // index = Count() appends
    void Remove(TMenuItem* item);
    // The child whose caption matches, '&' hotkey markers and letter case ignored; nullptr when none.
    TMenuItem* Find(const QString& caption) const;

    // The menu whose tree holds this entry, or nullptr.
    TPopupMenu* GetParentMenu() const;

private:
    friend class TPopupMenu;
    // The root entry of a menu: its children are the menu's own entries.
    TMenuItem(TPopupMenu* menu, std::nullptr_t);
    QMenu* childMenu(bool create) const;
    void showActionState();
    void showCaption();

    QString m_caption;
    int m_tag = 0;
    QPointer<QAction> m_action;
    QMetaObject::Connection m_actionChanged;
    TMenuItem* m_parent = nullptr;
    TPopupMenu* m_rootOf = nullptr;
    mutable QMenu* m_children = nullptr;
};

class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget* parent = nullptr);
    ~TPopupMenu() override;

    TMenuItem* Items() const { return m_root; }
    // The control for which the menu was last opened.
    QWidget* PopupComponent() const { return m_popupComponent; }
    // Opens the menu for the control at a screen position: OnPopup first, then the menu shows
    // without waiting for the choice.
    void Popup(QWidget* control, const QPoint& globalPos);
    // Finds (and with create, appends) an entry by its caption path "a|b", each piece found as
    // TMenuItem::Find finds it; its click handler becomes handler (also when none). nullptr for
    // a blank path, an empty piece, or a missing entry without create.
    TMenuItem* FindMenuPath(const QString& path, bool create, platform::Event<void(TMenuItem*)>::Function handler);

    platform::Event<void(TPopupMenu* sender)> OnPopup;

private:
    TMenuItem* m_root;
    QPointer<QWidget> m_popupComponent;
};

} // namespace grid
