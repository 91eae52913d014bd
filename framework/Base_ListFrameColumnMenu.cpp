/*
 * Chains a handler into a popup menu's OnPopup event and maintains a submenu there that shows and
 * hides grid columns. Install saves the event's current handler, Popup runs that saved handler
 * before it updates the entries, and Uninstall writes it back. Popup puts a column's index into
 * its entry's tag, and ItemClick finds the column again from that tag and the menu's popup
 * component, so it can be static.
 */
#include "framework/Base_ListFrameColumnMenu.h"

#include "platform/grid/DBGridEh.h"

namespace framework_detail {

namespace {

const QString showCaption = QStringLiteral("显示");

} // namespace

TColumnMenu::TColumnMenu(grid::TPopupMenu& menu)
    : m_menu(menu)
{
}

void TColumnMenu::Install(PopupEvent::Function handler)
{
    // A second Install must do nothing: saving again would store the handler set here as the
    // earlier one, and the real earlier one would be lost.
    if (m_menu.OnPopup.is(m_installed))
        return;
    m_savedPopup = m_menu.OnPopup;
    m_installed = m_menu.OnPopup.set(std::move(handler));
}

void TColumnMenu::Uninstall()
{
    m_menu.OnPopup = m_savedPopup;
    grid::TMenuItem* show = m_menu.FindMenuPath(showCaption, false, nullptr);
    if (!show)
        return;
    const int at = show->MenuIndex();
    grid::TMenuItem* before = m_menu.Items()->Items(at - 1);
    if (before && before->IsLine())
        before->SetVisible(false);
    show->SetVisible(false);
}

void TColumnMenu::Popup(grid::TPopupMenu* sender, grid::TDBGridEh& grid, bool on, const ClickHandler& itemClick)
{
    if (m_savedPopup)
        m_savedPopup(sender);
    if (!on)
        return;
    grid::TMenuItem* show = m_menu.FindMenuPath(showCaption, true, nullptr);
    show->SetVisible(true);
    const int at = show->MenuIndex();
    if (at > 0) {
        grid::TMenuItem* before = m_menu.Items()->Items(at - 1);
        if (before && before->IsLine()) {
            before->SetVisible(true);
        } else {
            // Inserting at the submenu's own index pushes it down by one: with "显示" at 3, the line
            // takes 3 and "显示" moves to 4.
            m_menu.Items()->Insert(at, new grid::TMenuItem(&m_menu, QStringLiteral("-")));
        }
    }
    const grid::TDBGridColumnsEh& columns = grid.Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const grid::TColumnEh* column = columns.Items(i);
        grid::TMenuItem* item = m_menu.FindMenuPath(showCaption + u'|' + column->Title()->Caption(), true, itemClick);
        if (item) {
            item->SetTag(i);
            item->SetChecked(column->Visible());
        }
    }
}

void TColumnMenu::ItemClick(grid::TMenuItem* sender)
{
    if (!sender || sender->Tag() < 0)
        return;
    grid::TPopupMenu* menu = sender->GetParentMenu();
    auto* grid = menu ? qobject_cast<grid::TDBGridEh*>(menu->PopupComponent()) : nullptr;
    if (!grid || sender->Tag() >= grid->Columns().Count())
        return;
    // The check mark showed the column's visibility when the menu opened; Qt has already
    // toggled it on the way here, so the column itself says which way to go.
    const grid::TDBGridColumnsEh& columns = grid->Columns();
    grid::TColumnEh* column = columns.Items(sender->Tag());
    if (column->Visible()) {
        // Hiding needs another visible column. With A visible and B hidden, a click on A changes
        // nothing, while a click on B shows it.
        bool otherVisible = false;
        for (int i = 0; i < columns.Count() && !otherVisible; ++i)
            otherVisible = i != sender->Tag() && columns.Items(i)->Visible();
        if (!otherVisible)
            return;
    }
    column->SetVisible(!column->Visible());
}

} // namespace framework_detail
