#pragma once
// The column chooser of a list frame: the context menu's submenu "显示" with one checked entry
// per column title. The menu's earlier popup handler is kept and still called first.

#include "platform/core/Event.h"
#include "platform/grid/PopupMenu.h"

namespace grid {
class TDBGridEh;
}

namespace framework_detail {

class TColumnMenu {
public:
    using PopupEvent = platform::Event<void(grid::TPopupMenu* sender)>;
    using ClickHandler = platform::Event<void(grid::TMenuItem* sender)>::Function;

    explicit TColumnMenu(grid::TPopupMenu& menu);

    // Takes over the menu's popup event with the given handler, keeping the one installed before.
    void Install(PopupEvent::Function handler);
    // Gives the menu its earlier popup handler back and hides "显示" and its separator.
    void Uninstall();

    // The earlier handler first; then, when on, "显示" made or updated from the grid's columns.
    void Popup(grid::TPopupMenu* sender, grid::TDBGridEh& grid, bool on, const ClickHandler& itemClick);
    // Shows or hides the entry's column, never the last visible one.
    static void ItemClick(grid::TMenuItem* sender);

private:
    grid::TPopupMenu& m_menu;
    PopupEvent m_savedPopup;
    platform::HandlerToken m_installed;
};

} // namespace framework_detail
