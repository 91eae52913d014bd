// The main form through its widgets, over the demo backend: the tree and its selection rules, the
// list parameter, reloads, the account-set message, rights and errors that reach the host.

#include "module/YwlbTree.h"
#include "module/daVuviZarevovaForm.h"
#include "tests/support/TradeTestSupport.h"

#include "services/vnExportUtils_NEW.h"

#include "host/AccountSetMessage.h"
#include "host/Vncombobook.h"
#include "host/Vnfdatetimepicker.h"
#include "host/Vnobjutils.h"

#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// The tests make the form themselves, through open or openAndBuild, so that a test can first log
// on another user or look at the form before its tree is built. They drive it through its widgets
// and read the recorded backend calls to see which lists were queried and with what parameter.
class ModuleFormTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // Account set 37 is the target of the account-set message test. It is inserted before a
        // form exists, so the form's combo box can offer it.
        backend::Statement(db(), "INSERT INTO account_set (l_ztbh, vc_ztmc, l_kind) VALUES (37, '鼎元测试基金', 1)").run();
    }
    void TearDown() override
    {
        // The form goes first, while the backend of the base fixture that it works on is still
        // there.
        form.reset();
        HostFixture::TearDown();
    }

    TDataSeperateForm& open()
    {
        form = std::make_unique<TDataSeperateForm>();
        form->show();
        return *form;
    }
    TDataSeperateForm& openAndBuild()
    {
        open().BuildNavigator();
        return *form;
    }

    // Needs a built tree: topLevelItem returns null while the tree is empty, and category and
    // clickNode build on this node.
    QTreeWidgetItem* group() const { return form->tvYwlb->topLevelItem(0); }
    TYwlbNode* category(int index) const { return TYwlbNode::From(group()->child(index)); }
    void clickNode(QTreeWidgetItem* node)
    {
        // visualItemRect gives viewport coordinates, so the click has to go to the viewport and
        // not to the tree widget itself.
        const QRect rect = form->tvYwlb->visualItemRect(node);
        QTest::mouseClick(form->tvYwlb->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Null when no list is in front, so tests that use the result at once must have selected a
    // category.
    TDataSeperateListFrame* frame() const { return qobject_cast<TDataSeperateListFrame*>(form->VisibleFrame()); }
    // Returns the parameter texts of the recorded list queries in call order. An empty result
    // means that no list was asked for, even if other backend calls were made.
    QStringList listCalls() const
    {
        QStringList found;
        for (const QString& call : const_cast<ModuleFormTest*>(this)->calls()) {
            // The trailing blank keeps out functions whose names merely begin this way. The prefix
            // is 23 characters with that blank, so mid(23) leaves the bare parameter.
            if (call.startsWith(QStringLiteral("bank_DataSeperate_List ")))
                found << call.mid(23);
        }
        return found;
    }
    static QString param(const char* fundId, QDate day, int type)
    {
        // The two-argument arg fills %1 and %2 in one pass and the second call fills %3. For fund
        // 0, 15 March 2024 and type 1 the attributes read FundID="0" Ywrq="2024-03-15" Type="1".
        return QStringLiteral("<param FundID=\"%1\" Ywrq=\"%2\" Type=\"%3\"/>")
            .arg(QLatin1String(fundId), day.toString(Qt::ISODate))
            .arg(type);
    }
    // Grid cell coordinates: x counts the indicator as 0, y the title row as 0.
    void clickCell(int x, int y)
    {
        // Works on the list in front. For example (2, 3) is the second column after the indicator
        // in the third data row, and (1, 0) is the title of the check-box column.
        grid::TDBGridEh* grid = frame()->DBGridEh1;
        const QPoint pos = grid->CellRect(x, y).center();
        // The event must go to the innermost widget under the point, as a real click would, with
        // the position translated into that widget's coordinates.
        QWidget* target = grid->childAt(pos);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid, pos));
    }

    // The caption of the modal window that the key opens, closed at once; empty when none opens.
    static QString modalOpenedBy(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QString caption;
        // The timer is set before the key is sent because a modal window runs its own event loop
        // inside keyClick. The callback runs in that loop and closes the window; set afterwards,
        // it would come too late and the test would hang.
        QTimer::singleShot(0, [&caption] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                caption = modal->windowTitle();
                modal->close();
            }
        });
        QTest::keyClick(target, key, modifiers);
        // The closed window may have taken activation and focus along, so both are given back for
        // the next key.
        QApplication::setActiveWindow(target->window());
        target->setFocus();
        return caption;
    }

    std::unique_ptr<TDataSeperateForm> form;
};

TEST_F(ModuleFormTest, StartsOnTheCommonAccountSetAndTheBusinessDateWithAnEmptyTree)
{
    // Without BuildNavigator there is no category, hence no frame and no list query, although
    // account set and date already have their values.
    open();
    EXPECT_EQ(form->objectName(), QStringLiteral("DataSeperateForm"));
    EXPECT_EQ(form->cb_ztbh->Code(), QStringLiteral("0"));
    EXPECT_EQ(form->dtpDate->GetDate(), DemoDay);
    EXPECT_EQ(form->tvYwlb->topLevelItemCount(), 0);
    EXPECT_EQ(form->VisibleFrame(), nullptr);
    EXPECT_EQ(listCalls(), QStringList());
    EXPECT_EQ(form->GetNavigatorPanel(), form->pnlBuss);
    EXPECT_EQ(form->pnlBuss->windowTitle(), QStringLiteral("导航栏"));

    struct Button {
        QToolButton* button;
        const char* caption;
        bool visible;
    };
    // The state before a list is shown: the first button still reads 新建 and refresh is hidden.
    // Once a list is in front its actions take over, and the next test expects 拆分 and a visible
    // refresh button.
    const Button buttons[] = {
        {form->btnAdd, "新建", true},
        {form->btnEdit, "编辑", false},
        {form->btnDel, "删除", false},
        {form->btnRefresh, "刷新", false},
        {form->btnFind, "查找", false},
        {form->btnExcel, "导出", true},
        {form->btnImport, "导入", true},
        {form->btnPrint, "打印", true},
        {form->btnClose, "关闭", true},
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->isVisible(), b.visible) << b.caption;
        EXPECT_FALSE(b.button->icon().isNull()) << b.caption;
    }
    EXPECT_EQ(form->btnPrint->toolTip(), QStringLiteral("打印"));
    EXPECT_EQ(form->btnExcel->toolTip(), QStringLiteral("导出"));
    EXPECT_TRUE(form->actExportExcel->SaveFileDlg());
    EXPECT_TRUE(form->actExportExcel->ShowTitle());
    EXPECT_EQ(form->actReportPrint->ReportView(), nullptr);
}

TEST_F(ModuleFormTest, BuildsOneGroupOfFiveCategoriesAndLoadsTheFirst)
{
    openAndBuild();
    ASSERT_EQ(form->tvYwlb->topLevelItemCount(), 1);
    EXPECT_EQ(group()->text(0), QStringLiteral("银行间业务"));
    EXPECT_TRUE(group()->isExpanded());
    const QStringList captions{"现券买卖", "质押式回购", "买断式回购", "信用拆借", "资产支持证券"};
    ASSERT_EQ(group()->childCount(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(category(i)->text(0), captions[i]);
        // The type code is the position plus one, so the first category queries with Type 1 and
        // the fifth with Type 5.
        EXPECT_EQ(category(i)->TypeCode, i + 1);
        if (i > 0) {
            // Frames are made on first selection, so after building only the first category, which
            // the build selects, has one.
            EXPECT_EQ(category(i)->Frame, nullptr) << i << " made before its selection";
        }
    }
    EXPECT_EQ(form->SelectedNode(), category(0));
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->parentWidget(), form.get());
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(listCalls(), QStringList{param("0", DemoDay, 1)});
    EXPECT_GT(frame()->DBGridEh1->model()->rowCount(), 0);

    // The toolbar follows the list's actions.
    EXPECT_EQ(form->btnAdd->text(), QStringLiteral("拆分"));
    EXPECT_TRUE(form->btnAdd->isEnabled());
    EXPECT_TRUE(form->btnRefresh->isVisible());
    EXPECT_FALSE(form->btnEdit->isVisible());
    EXPECT_FALSE(form->btnDel->isVisible());
    EXPECT_FALSE(form->btnFind->isVisible());
    EXPECT_TRUE(form->btnClose->isVisible());
    // Print and export work on whichever list is in front, so their view has to change with the
    // selection.
    EXPECT_EQ(form->actReportPrint->ReportView(), frame());
    EXPECT_EQ(form->actExportExcel->ReportView(), frame());

    // Drops the call made by the first load, so that what follows is the button's doing alone.
    calls().clear();
    QTest::mouseClick(form->btnRefresh, Qt::LeftButton);
    EXPECT_EQ(listCalls(), QStringList{param("0", DemoDay, 1)});
}

TEST_F(ModuleFormTest, TheGroupNodeCannotBeSelectedAndTheTreeStaysExpanded)
{
    openAndBuild();
    calls().clear();
    // The selection of the group is tried by mouse, by code and by keyboard, since each takes a
    // different way into the tree.
    clickNode(group());
    EXPECT_EQ(form->SelectedNode(), category(0));
    form->tvYwlb->setCurrentItem(group());
    EXPECT_EQ(form->SelectedNode(), category(0));
    form->tvYwlb->setFocus();
    // The group lies directly above the first category, so Up would land on it if it could be
    // selected.
    QTest::keyClick(form->tvYwlb, Qt::Key_Up);
    EXPECT_EQ(form->SelectedNode(), category(0));
    EXPECT_TRUE(category(0)->isSelected() || form->tvYwlb->selectionModel()->isSelected(form->tvYwlb->currentIndex()));

    form->tvYwlb->collapseItem(group());
    EXPECT_TRUE(group()->isExpanded());
    QTest::mouseDClick(form->tvYwlb->viewport(), Qt::LeftButton, {}, form->tvYwlb->visualItemRect(group()).center());
    EXPECT_TRUE(group()->isExpanded());
    // Falling back to the category that was already selected must not count as a new selection, or
    // each refused attempt would reload the list.
    EXPECT_EQ(listCalls(), QStringList());

    // Down leads from the first category to the second, which shows that the tree's current item,
    // too, had stayed on the category and not on the group.
    QTest::keyClick(form->tvYwlb, Qt::Key_Down);
    EXPECT_EQ(form->SelectedNode(), category(1));
    EXPECT_EQ(listCalls(), QStringList{param("0", DemoDay, 2)});
}

TEST_F(ModuleFormTest, SelectingACategoryAgainShowsItsFrameReloadedWithTicksAndOrderKept)
{
    openAndBuild();
    TDataSeperateListFrame* first = frame();
    clickCell(2, 3); // ticks the third row alone
    // A freshly loaded list starts with one ticked row, so a count of 1 after the click means that
    // the tick moved to this row and was not added.
    ASSERT_EQ(first->SelectList()->Count(), 1);
    const QVariant ticked = first->SelectList()->Get(0);
    // Gives the list an order of its own; the sort text is kept to compare after the reload.
    TBaseListFrame::SortByField(first->DBGridEh1, QStringLiteral("cjje"));
    const QString order = first->ADODataSet1->Sort();

    clickNode(category(1));
    TDataSeperateListFrame* second = frame();
    ASSERT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    // Both frames stay children of the form. Disabling the hidden one's action keeps a split from
    // being started for a list the user does not see.
    EXPECT_FALSE(first->acAdd->isEnabled()) << "the hidden list's split action";

    calls().clear();
    clickNode(category(0));
    // The same frame object comes back, and it is queried again: ticks and order live in the
    // frame, the rows come fresh from the backend.
    EXPECT_EQ(frame(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(listCalls(), QStringList{param("0", DemoDay, 1)});
    EXPECT_EQ(first->ADODataSet1->Sort(), order);
    ASSERT_EQ(first->SelectList()->Count(), 1);
    EXPECT_EQ(first->SelectList()->Get(0), ticked);
    // Two categories were visited, the first of them twice, so a third frame would mean that
    // returning had made a new one.
    EXPECT_EQ(form->findChildren<TDataSeperateListFrame*>().size(), 2);
}

TEST_F(ModuleFormTest, DateAndAccountSetChangesReloadOnlyTheVisibleList)
{
    openAndBuild();
    // Visiting both categories gives each a frame, so that a reload of the hidden one would show
    // up as a second call.
    clickNode(category(1));
    clickNode(category(0));
    calls().clear();

    const QDate day = DemoDay.addDays(-1);
    form->dtpDate->setDate(day); // as the user changes it
    EXPECT_EQ(listCalls(), QStringList{param("0", day, 1)});

    calls().clear();
    ASSERT_TRUE(form->cb_ztbh->SelectByCode(QStringLiteral("2")));
    EXPECT_EQ(listCalls(), QStringList{param("2", day, 1)});

    calls().clear();
    clickNode(category(1));
    // The hidden list was skipped while date and account set changed. It catches up when it is
    // selected, with the new day and account set 2.
    EXPECT_EQ(listCalls(), QStringList{param("2", day, 2)});
}

TEST_F(ModuleFormTest, WithoutAnAccountSetNothingIsQueriedAndTheListStays)
{
    openAndBuild();
    const int rows = frame()->DBGridEh1->model()->rowCount();
    calls().clear();
    // Index -1 leaves no account set chosen. Date change and category clicks then pass silently,
    // without a query or a message box.
    form->cb_ztbh->setCurrentIndex(-1);
    form->dtpDate->setDate(DemoDay.addDays(-1));
    clickNode(category(2));
    EXPECT_EQ(listCalls(), QStringList());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    clickNode(category(0));
    // The first list keeps the rows it had loaded, although it was left and selected again in the
    // meantime.
    EXPECT_EQ(frame()->DBGridEh1->model()->rowCount(), rows);
    QString text = QStringLiteral("<param/>");
    // A refused parameter leaves the caller's text exactly as it was.
    EXPECT_FALSE(form->GetListParam(text));
    EXPECT_EQ(text, QStringLiteral("<param/>"));
}

TEST_F(ModuleFormTest, ListParameterSetsFundDateAndTypeInThisOrder)
{
    struct Case {
        QString text;
        QString expected;
    };
    // Missing attributes are appended in the order FundID, Ywrq, Type, and an empty text first
    // becomes a param element. Existing attributes are overwritten where they stand, so Type="9"
    // stays in front and becomes 4. Foreign attributes survive with their escapes.
    const Case cases[] = {
        {QString(), QStringLiteral("<param FundID=\"5\" Ywrq=\"2024-03-14\" Type=\"4\"/>")},
        {QStringLiteral("<param/>"), QStringLiteral("<param FundID=\"5\" Ywrq=\"2024-03-14\" Type=\"4\"/>")},
        {QStringLiteral("<param Item=\"a&amp;b\"/>"),
            QStringLiteral("<param Item=\"a&amp;b\" FundID=\"5\" Ywrq=\"2024-03-14\" Type=\"4\"/>")},
        {QStringLiteral("<param Type=\"9\" FundID=\"1\"/>"), QStringLiteral("<param Type=\"4\" FundID=\"5\" Ywrq=\"2024-03-14\"/>")},
    };
    openAndBuild();
    // The fourth category carries type code 4, the value expected in each case.
    clickNode(category(3));
    ASSERT_TRUE(form->cb_ztbh->SelectByCode(QStringLiteral("5")));
    form->dtpDate->setDate(DemoDay.addDays(-1));
    for (const Case& c : cases) {
        QString text = c.text;
        EXPECT_TRUE(form->GetListParam(text));
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(ModuleFormTest, TheAccountSetMessageSelectsByTheSecondParameterOnlyWith9999)
{
    struct Case {
        qint64 wParam;
        qint64 lParam;
        const char* selected;
    };
    // The cases run in this order on one form: 9999 with 37 selects 37, 1 with 5 is ignored and
    // leaves 37, 9999 with 5 selects 5, and 0 with 0 leaves 5.
    const Case cases[] = {{9999, 37, "37"}, {1, 5, "37"}, {9999, 5, "5"}, {0, 0, "5"}};
    openAndBuild();
    for (const Case& c : cases) {
        calls().clear();
        PostAccountSetMessage(form.get(), c.wParam, c.lParam);
        // The message is posted and not sent, so nothing has happened until the queue is
        // delivered.
        deliverPostedEvents();
        EXPECT_EQ(form->cb_ztbh->Code(), QLatin1String(c.selected)) << c.wParam << '/' << c.lParam;
        // An accepted message causes exactly one query, an ignored one none.
        EXPECT_EQ(listCalls().size(), c.wParam == 9999 ? 1 : 0) << c.wParam << '/' << c.lParam;
    }
}

TEST_F(ModuleFormTest, SplitAndImportFollowTheRightsTheTicksAndTheRows)
{
    struct Case {
        int userId;
        const char* code;
        bool right;
    };
    const Case cases[] = {{1, "zhangwei", true}, {2, "lina", false}};
    for (const Case& c : cases) {
        // The user must be logged on before the form is made, as the form is checked for that
        // user's rights straight after it opens.
        logOn(c.userId, QString::fromLatin1(c.code));
        openAndBuild();
        // Bit 0 of the mask carries the right that both the split and the import button depend on.
        EXPECT_EQ(form->RightsMask() & 1, c.right ? 1 : 0);
        EXPECT_EQ(form->btnImport->isEnabled(), c.right) << c.code;
        // The loaded list has one row ticked already, so for the user with the right the split
        // button is enabled without a click.
        ASSERT_EQ(frame()->SelectList()->Count(), 1);
        EXPECT_EQ(form->btnAdd->isEnabled(), c.right) << c.code;

        clickCell(1, 0); // the check-box title: nothing ticked
        EXPECT_EQ(frame()->SelectList()->Count(), 0);
        // The split button needs three things together: the right, at least one tick and rows in
        // the list. This step takes away the tick, the date change below takes away the rows.
        EXPECT_FALSE(form->btnAdd->isEnabled()) << c.code;
        clickCell(1, 2);
        EXPECT_EQ(frame()->SelectList()->Count(), 1);
        EXPECT_EQ(form->btnAdd->isEnabled(), c.right) << c.code;

        // Ticks from the earlier day must not keep the split enabled when the new list has no
        // rows, while refresh stays usable to ask again.
        form->dtpDate->setDate(QuietDay); // an empty list
        EXPECT_EQ(frame()->DBGridEh1->model()->rowCount(), 0);
        EXPECT_FALSE(form->btnAdd->isEnabled()) << c.code;
        EXPECT_TRUE(form->btnRefresh->isEnabled()) << c.code;
        // Frees the old form before the next log-on. The assignment in open alone would build the
        // new form while the old one still existed.
        form.reset();
    }
}

TEST_F(ModuleFormTest, AnUnusableAnswerReachesTheHostReportAndTheListStaysInFront)
{
    openAndBuild();
    TDataSeperateListFrame* first = frame();
    // The answer claims success with 0 but carries a text where a record set belongs, so the
    // failure arises only when the form uses the result.
    tamper(QStringLiteral("bank_DataSeperate_List"), [](QVariant& result, QString&) {
        result = QStringLiteral("<html>网关超时</html>");
        return 0;
    });
    clickNode(category(1));
    // The error travels to the host's report through the event queue, so the queue is emptied
    // before the report is read.
    deliverPostedEvents();
    const QStringList errors = takeReportedErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("不是记录集"))) << qPrintable(errors[0]);
    ASSERT_NE(frame(), nullptr);
    // The failed category still comes to the front with its own frame; the first list must not
    // stay visible under the new selection.
    EXPECT_NE(frame(), first);
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_FALSE(first->isVisible());
    // The wait cursor has to be taken back on the error path too, or it would stay over the whole
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // With normal answers again, the refresh button must be able to fill the very frame whose
    // first load failed.
    clearTampering();
    calls().clear();
    QTest::mouseClick(form->btnRefresh, Qt::LeftButton);
    EXPECT_EQ(listCalls(), QStringList{param("0", DemoDay, 2)});
    EXPECT_GT(frame()->DBGridEh1->model()->rowCount(), 0);
}

TEST_F(ModuleFormTest, ListKeysWorkWhereverTheFocusIsOnTheForm)
{
    openAndBuild();
    // Qt matches shortcuts and gives focus only in the active window, so activation is awaited
    // before a key is sent.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    struct Place {
        const char* name;
        QWidget* widget;
    };
    // These widgets all lie outside the list frame, so the list's keys must work on the whole form
    // and not just inside the grid.
    const Place places[] = {
        {"tree", form->tvYwlb},
        {"code edit", form->edtCodePos},
        {"date", form->dtpDate},
        {"account set", form->cb_ztbh},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        place.widget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), place.widget);
        // Cleared for each place, as the F5 presses would otherwise add up over the loop.
        calls().clear();
        QTest::keyClick(place.widget, Qt::Key_F5);
        EXPECT_EQ(listCalls(), QStringList{param("0", DemoDay, 1)});
        EXPECT_EQ(modalOpenedBy(place.widget, Qt::Key_F, Qt::ControlModifier), QStringLiteral("查找"))
            << "the hidden find action still answers its key";
        EXPECT_EQ(modalOpenedBy(place.widget, Qt::Key_Insert), QStringLiteral("数据拆分"));
    }
}

TEST_F(ModuleFormTest, TheCodeEditKeepsTheKeysItNeeds)
{
    openAndBuild();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->edtCodePos->setFocus();
    QTest::keyClicks(form->edtCodePos, QStringLiteral("IB0"));
    QTest::keyClick(form->edtCodePos, Qt::Key_Home);
    // Delete at the start turns IB0 into B0: the edit handles the key itself, and the form's list
    // keys must not take it away.
    QTest::keyClick(form->edtCodePos, Qt::Key_Delete);
    EXPECT_EQ(form->edtCodePos->text(), QStringLiteral("B0"));
    // Return opens no window here, and the focus stays where the user is typing.
    EXPECT_EQ(modalOpenedBy(form->edtCodePos, Qt::Key_Return), QString());
    EXPECT_EQ(QApplication::focusWidget(), form->edtCodePos);
}

TEST_F(ModuleFormTest, TheNavigationPanelMayBeFreedBeforeTheForm)
{
    openAndBuild();
    QWidget hostWindow; // as the host takes the panel into its own window
    form->GetNavigatorPanel()->setParent(&hostWindow);
    // Deleting the panel also removes it from hostWindow, so that window does not delete it a
    // second time at the end of the test.
    delete form->GetNavigatorPanel();
    // The form's pointers to the panel and to the tree in it become null, and later code has to
    // test them before use.
    EXPECT_EQ(form->tvYwlb, nullptr);
    EXPECT_EQ(form->GetNavigatorPanel(), nullptr);
    EXPECT_EQ(form->VisibleFrame(), nullptr);

    calls().clear();
    // Date, account set and code edit live on without the tree. Their change handlers still run
    // and must get by without a selected category.
    form->dtpDate->setDate(DemoDay.addDays(-1));
    ASSERT_TRUE(form->cb_ztbh->SelectByCode(QStringLiteral("2")));
    form->edtCodePos->setText(QStringLiteral("IB"));
    QString text;
    EXPECT_FALSE(form->GetListParam(text)) << "no category is selected any more";
    EXPECT_EQ(listCalls(), QStringList());
    // Building without a tree has to do nothing, and the form must then be destroyed without
    // touching the freed panel.
    form->BuildNavigator();
    form.reset();
    EXPECT_EQ(takeReportedErrors(), QStringList());
}

TEST_F(ModuleFormTest, RebuildingTheTreeKeepsTheOldFramesBehindNewOnes)
{
    openAndBuild();
    TDataSeperateListFrame* old = frame();
    // A second build replaces the nodes, which is why five categories are expected and not ten.
    // The old frame belongs to the form and not to its node, so it survives, hidden, beside the
    // new first frame.
    form->BuildNavigator();
    EXPECT_EQ(group()->childCount(), 5);
    ASSERT_NE(frame(), nullptr);
    EXPECT_NE(frame(), old);
    EXPECT_EQ(old->parentWidget(), form.get());
    EXPECT_FALSE(old->isVisible());
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(form->findChildren<TDataSeperateListFrame*>().size(), 2);
}

} // namespace
