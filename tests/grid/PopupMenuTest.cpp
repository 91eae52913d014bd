// Context menu entries: the tree, search by caption, actions shown by entries, clicks.

#include "platform/grid/PopupMenu.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

namespace {

using grid::TMenuItem;
using grid::TPopupMenu;

// Entries are ordered as their actions in the menu, and Find looks through the direct children of
// one entry.
TEST(PopupMenu, EntriesFormATreeSearchedByCaption)
{
    TPopupMenu menu;
    auto* file = new TMenuItem(&menu, "&File");
    auto* show = new TMenuItem(&menu, "显示");
    auto* line = new TMenuItem(&menu, "-");
    menu.Items()->Add(file);
    menu.Items()->Add(show);
    // Inserting at 1 pushes "显示" from index 1 to 2, which the order of actions and MenuIndex
    // confirm.
    menu.Items()->Insert(1, line);
    auto* column = new TMenuItem(&menu, "成交&&金额");
    show->Add(column);

    EXPECT_EQ(menu.Items()->Count(), 3);
    EXPECT_EQ(menu.actions(), (QList<QAction*>{file, line, show})) << "entries are the menu's own actions";
    EXPECT_TRUE(line->IsLine());
    EXPECT_TRUE(line->isSeparator());
    EXPECT_EQ(line->text(), QString()) << "drawn as a line, not as a heading";
    EXPECT_EQ(show->MenuIndex(), 2);
    EXPECT_EQ(column->Parent(), show);
    EXPECT_EQ(column->GetParentMenu(), &menu);

    struct Case {
        TMenuItem* parent;
        const char* caption;
        TMenuItem* found;
    };
    // Find compares whole captions, ignoring letter case and the single & that marks an access
    // key. A doubled && stands for a real ampersand, so leaving it out finds nothing. An entry one
    // level deeper is not found from the root.
    const Case cases[] = {
        {menu.Items(), "file", file},
        {menu.Items(), "FI&LE", file},
        {menu.Items(), "Fil", nullptr},
        {menu.Items(), "显示", show},
        {show, "成交&&金额", column},
        {show, "成交金额", nullptr},
        {menu.Items(), "成交&&金额", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parent->Find(c.caption), c.found) << c.caption;

    // Remove detaches the entry without deleting it, so it can be added elsewhere; as the fourth
    // root entry it gets index 3.
    show->Remove(column);
    EXPECT_EQ(show->Count(), 0);
    EXPECT_EQ(column->Parent(), nullptr);
    menu.Items()->Add(column);
    EXPECT_EQ(column->MenuIndex(), 3);
}

TEST(PopupMenu, EntryShowsItsActionAndClickRunsHandlerOrAction)
{
    TPopupMenu menu;
    QAction edit("编辑");
    edit.setShortcut(Qt::Key_F5);
    auto* item = new TMenuItem(&menu);
    menu.Items()->Add(item);
    item->SetAction(&edit);
    EXPECT_EQ(item->Caption(), "编辑");
    EXPECT_TRUE(item->text().endsWith(QKeySequence(Qt::Key_F5).toString(QKeySequence::NativeText)));
    // The key is shown in the text but not set as the entry's own shortcut, since Qt treats one
    // key on two active actions as ambiguous and triggers neither.
    EXPECT_TRUE(item->shortcut().isEmpty()) << "the action alone answers the key";

    edit.setEnabled(false);
    edit.setVisible(false);
    EXPECT_FALSE(item->Enabled());
    EXPECT_FALSE(item->Visible());
    edit.setEnabled(true);
    edit.setVisible(true);

    QSignalSpy executed(&edit, &QAction::triggered);
    // No click handler is set yet, so triggering the entry passes on to its action.
    item->trigger();
    EXPECT_EQ(executed.count(), 1);

    std::vector<TMenuItem*> clicked;
    item->OnClick.set([&](TMenuItem* sender) { clicked.push_back(sender); });
    item->Click();
    EXPECT_EQ(clicked, std::vector<TMenuItem*>{item});
    EXPECT_EQ(executed.count(), 1) << "a click handler replaces the action";

    item->SetTag(7);
    item->SetChecked(true);
    item->SetDefault(true);
    EXPECT_EQ(item->Tag(), 7);
    EXPECT_TRUE(item->Checked());
    EXPECT_TRUE(item->Default());
    EXPECT_EQ(menu.defaultAction(), item);
}

TEST(PopupMenu, TellsWhomItOpensForBeforeShowing)
{
    TPopupMenu menu;
    menu.Items()->Add(new TMenuItem(&menu, "刷新"));
    QWidget control;
    QWidget* seen = nullptr;
    // Starts as true, so the check below passes only if the handler ran and saw the menu hidden.
    bool visibleInHandler = true;
    menu.OnPopup.set([&](TPopupMenu* sender) {
        seen = sender->PopupComponent();
        visibleInHandler = sender->isVisible();
    });
    menu.Popup(&control, QPoint(10, 10));
    EXPECT_EQ(seen, &control);
    EXPECT_FALSE(visibleInHandler);
    // Popup has returned with the menu still open, so it does not wait for a choice.
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

} // namespace
