// The code locate/filter bar of the main form, typed into as a user does, over a list of trades
// whose market codes share prefixes: the current row, the shown rows, the keys into the grid,
// and the recordset's refusals reaching the host's error report.

#include "module/YwlbTree.h"
#include "module/daVuviZarevovaForm.h"
#include "tests/split/SplitTestSupport.h"
#include "tests/support/TradeTestSupport.h"

#include "host/Vncombobook.h"
#include "host/Vncomboboxvalue.h"
#include "host/Vnfdatetimepicker.h"
#include "host/Vnobjutils.h"

#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// In list order (the order of sn).
const QStringList Codes{"101801", "IC0001", "IB1001", "ib0305", "IB0102", "AB'C01", "AB'C02", "IBZ9"};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Puts one trade per code on QuietDay and opens the form without a category. A test calls build to
// get a list, which leaves room for testing the bar with none.
class CodeLocatorTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        QList<TestTrade> trades;
        for (const QString& code : Codes) {
            TestTrade trade;
            trade.isin = code;
            trades.append(trade);
        }
        addTrades(QuietDay, trades);
        form = std::make_unique<TDataSeperateForm>();
        form->show();
        form->activateWindow();
        // Keyboard focus needs an active window, and the tests send keys and compare
        // QApplication::focusWidget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        // The form goes first, while the host it was created in is still up.
        form.reset();
        HostFixture::TearDown();
    }
    // Selects a category and loads the day's trades; until then VisibleFrame is null, and dataSet
    // and grid cannot be used. The recorded calls are cleared last, so a test sees just those it
    // causes itself.
    void build()
    {
        form->BuildNavigator();
        form->dtpDate->setDate(QuietDay);
        ASSERT_EQ(dataSet()->RecordCount(), Codes.size());
        calls().clear();
    }

    data::TDataSet* dataSet() const { return form->VisibleFrame()->dsData->DataSet(); }
    grid::TDBGridEh* grid() const { return form->VisibleFrame()->DBGridEh1; }
    // The code of the current record. Every use also checks that grid and dataset agree: records
    // count from 1 and model rows from 0, so record 3 must be row 2.
    QString current() const
    {
        EXPECT_EQ(grid()->currentIndex().row(), dataSet()->RecNo() - 1) << "the grid follows the dataset";
        return dataSet()->FieldByName(QStringLiteral("vc_isin"))->AsString();
    }
    // The codes in the order the dataset presents them, so a filter or a sort shows in the result.
    QStringList shown() const
    {
        QStringList codes;
        const data::TField* field = dataSet()->FieldByName(QStringLiteral("vc_isin"));
        for (int r = 1; r <= dataSet()->RecordCount(); ++r)
            codes << field->ValueAt(r).toString();
        return codes;
    }
    // Moves the dataset directly, past the edit, to give a test a known starting row. The code has
    // to be among the records shown.
    void goTo(const QString& code) { ASSERT_TRUE(dataSet()->Locate(QStringLiteral("vc_isin"), code)); }
    // Replaces the edit's text as the user does: select all, then type.
    void type(const QString& text)
    {
        form->edtCodePos->setFocus();
        form->edtCodePos->selectAll();
        // Typing an empty text would send no key at all and leave the old text, so the selection
        // is deleted instead.
        if (text.isEmpty())
            QTest::keyClick(form->edtCodePos, Qt::Key_Delete);
        else
            QTest::keyClicks(form->edtCodePos, text);
    }

    std::unique_ptr<TDataSeperateForm> form;
};

TEST_F(CodeLocatorTest, EveryKeystrokeLocatesTheFirstTradeBeginningWithTheText)
{
    EXPECT_EQ(form->edtCodePos->maxLength(), 64);
    EXPECT_EQ(form->cbbPosType->ItemTexts(), QStringList{QStringLiteral("市场代码")});
    EXPECT_EQ(form->cbbPosType->Value(), QStringLiteral("VC_ISIN"));
    EXPECT_TRUE(form->rbPos->isChecked());
    EXPECT_FALSE(form->rbFilter->isChecked());
    build();
    // The last row, so a search that began at the current row would find nothing for the first
    // letter.
    goTo(QStringLiteral("IBZ9"));

    struct Step {
        char key; // '\b': backspace
        const char* text;
        const char* current;
    };
    // The steps add up to one text, and each search starts from the top. "I" stops at IC0001, the
    // second row; "IB" has to pass it for IB1001, and "IB0" goes on to ib0305.
    const Step steps[] = {
        {'I', "I", "IC0001"},
        {'B', "IB", "IB1001"},
        {'0', "IB0", "ib0305"}, // letter case ignored
        {'1', "IB01", "IB0102"},
        {'X', "IB01X", "IB0102"}, // no match: the row stays
        {'\b', "IB01", "IB0102"},
    };
    form->edtCodePos->setFocus();
    for (const Step& step : steps) {
        if (step.key == '\b')
            QTest::keyClick(form->edtCodePos, Qt::Key_Backspace);
        else
            QTest::keyClick(form->edtCodePos, step.key);
        ASSERT_EQ(form->edtCodePos->text(), QLatin1String(step.text));
        EXPECT_EQ(current(), QLatin1String(step.current)) << step.text;
        EXPECT_EQ(dataSet()->RecordCount(), Codes.size()) << step.text;
    }

    // The quote is part of the code and must be matched as a plain character, at "ab'" as well as
    // at the full text.
    type(QStringLiteral("ab'c"));
    EXPECT_EQ(current(), QStringLiteral("AB'C01"));
    type(QString());
    EXPECT_EQ(current(), QStringLiteral("AB'C01"));
    // Locating works on the loaded list and asks the backend for nothing.
    EXPECT_EQ(calls(), QStringList());
}

TEST_F(CodeLocatorTest, FilterModeShowsOnlyMatchingTradesAndClearingShowsAllOnTheSameRow)
{
    build();
    QTest::mouseClick(form->rbFilter, Qt::LeftButton);
    EXPECT_EQ(shown(), Codes);

    struct Case {
        const char* text;
        QStringList shown;
    };
    // The order matters: "ib0" follows a text that left the list empty, so it also shows that
    // hidden trades come back.
    const Case cases[] = {
        {"IB", {"IB1001", "ib0305", "IB0102", "IBZ9"}},
        {"AB'C", {"AB'C01", "AB'C02"}},
        {"ZZ", {}},
        {"ib0", {"ib0305", "IB0102"}},
    };
    for (const Case& c : cases) {
        type(QString::fromUtf8(c.text));
        EXPECT_EQ(shown(), c.shown) << c.text;
        EXPECT_EQ(grid()->model()->rowCount(), c.shown.size()) << c.text;
    }

    // The third match and not the first, so keeping the row cannot be confused with jumping to the
    // top.
    goTo(QStringLiteral("IB0102"));
    type(QString());
    EXPECT_EQ(shown(), Codes);
    EXPECT_EQ(current(), QStringLiteral("IB0102"));
}

TEST_F(CodeLocatorTest, SwitchingModesAppliesTheTextAgain)
{
    build();
    QTest::mouseClick(form->rbFilter, Qt::LeftButton);
    type(QStringLiteral("IB"));
    goTo(QStringLiteral("IBZ9"));

    // Going back to locating drops the filter and searches from the top, so the row leaves IBZ9
    // for the first match.
    QTest::mouseClick(form->rbPos, Qt::LeftButton);
    EXPECT_EQ(shown(), Codes);
    EXPECT_EQ(current(), QStringLiteral("IB1001"));

    // This trade does not match "IB", so the filter hides the current row and the first one shown
    // takes its place.
    goTo(QStringLiteral("101801"));
    QTest::mouseClick(form->rbFilter, Qt::LeftButton);
    EXPECT_EQ(shown(), (QStringList{"IB1001", "ib0305", "IB0102", "IBZ9"}));
    EXPECT_EQ(current(), QStringLiteral("IB1001"));
}

TEST_F(CodeLocatorTest, EnterSearchesAgainFromTheFirstRow)
{
    build();
    type(QStringLiteral("IB0"));
    QWidget* const sources[] = {form->edtCodePos, form->cb_ztbh};
    for (QWidget* source : sources) {
        // Below all the matches for "IB0", so reaching ib0305 proves that Enter starts over from
        // the first row. It works from the edit and from the account set combo, whose choice must
        // stay as it was.
        goTo(QStringLiteral("IBZ9"));
        source->setFocus();
        QTest::keyClick(source, Qt::Key_Return);
        EXPECT_EQ(current(), QStringLiteral("ib0305")) << source->objectName().toStdString();
    }
    EXPECT_EQ(form->cb_ztbh->Code(), QStringLiteral("0"));
    EXPECT_EQ(calls(), QStringList());
}

TEST_F(CodeLocatorTest, UpAndDownMoveIntoTheGridWhichMovesItsRow)
{
    build();
    struct Case {
        QWidget* source;
        Qt::Key key;
        const char* from;
        const char* to;
    };
    // Each case starts on a row with neighbours on both sides: from IB1001, the third, Down gives
    // the fourth and Up the second.
    const Case cases[] = {
        {form->edtCodePos, Qt::Key_Down, "IB1001", "ib0305"},
        {form->edtCodePos, Qt::Key_Up, "IB1001", "IC0001"},
        {form->cb_ztbh, Qt::Key_Up, "IB0102", "ib0305"},
        // The combo answers Down too: the next account set, the same trades.
        {form->cb_ztbh, Qt::Key_Down, "IB0102", "AB'C01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.source->objectName() + QLatin1Char(' ') + QString::number(c.key)));
        goTo(QString::fromUtf8(c.from));
        c.source->setFocus();
        QTest::keyClick(c.source, c.key);
        EXPECT_EQ(QApplication::focusWidget(), grid());
        // Focus has moved by now, but the row is read after the posted events have run, as the key
        // reaches the grid through the queue.
        deliverPostedEvents();
        EXPECT_EQ(current(), QString::fromUtf8(c.to));
    }
    // One Down has moved the combo from "0" to "1"; the Up before it changed nothing, being
    // already at the first entry.
    EXPECT_EQ(form->cb_ztbh->Code(), QStringLiteral("1"));
}

// A * or % is refused in both modes: the list stays whole, the row stays put and the status bar
// says why, with no message box and no reported error. An accepted text shows no such message,
// even right after a refusal.
TEST_F(CodeLocatorTest, AWildcardIsRefusedWithAShortMessageInTheStatusBar)
{
    build();
    auto* frame = qobject_cast<TDataSeperateListFrame*>(form->VisibleFrame());
    struct Case {
        QRadioButton* mode;
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {form->rbPos, "ZZ", false},
        {form->rbPos, "IB*0", true},
        {form->rbPos, "IB%", true},
        {form->rbFilter, "IB%0", true},
        {form->rbFilter, "*IB", true},
        {form->rbFilter, "IB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied before the mode changes, because a mode switch applies the text again and could
        // hide IBZ9 or move the row.
        form->edtCodePos->clear();
        QTest::mouseClick(c.mode, Qt::LeftButton);
        goTo(QStringLiteral("IBZ9"));
        // Set in one go. Typed key by key, "IB*0" would first locate IB1001 at "IB", and the row
        // could not be checked as unmoved.
        form->edtCodePos->setText(QString::fromUtf8(c.text));
        deliverPostedEvents();
        EXPECT_EQ(takeReportedErrors(), QStringList());
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_EQ(frame->sbar->currentMessage().contains(QStringLiteral("* 或 %")), c.refused)
            << qPrintable(frame->sbar->currentMessage());
        if (c.refused) {
            EXPECT_EQ(shown(), Codes);
            EXPECT_EQ(current(), QStringLiteral("IBZ9"));
        }
    }
}

TEST_F(CodeLocatorTest, LocateGoesToTheFirstMatchInTheOrderShown)
{
    build();
    // Sorting twice by the same field turns the order round. IBZ9 then comes before the other IB
    // codes, while in the loaded order IB1001 would be the first match.
    TBaseListFrame::SortByField(grid(), QStringLiteral("vc_isin"));
    TBaseListFrame::SortByField(grid(), QStringLiteral("vc_isin")); // descending
    ASSERT_EQ(shown().first(), QStringLiteral("IC0001"));
    type(QStringLiteral("IB"));
    EXPECT_EQ(current(), QStringLiteral("IBZ9")) << "the first IB code from the top of the sorted list";
    type(QStringLiteral("IB0"));
    EXPECT_EQ(current(), QStringLiteral("ib0305"));
}

// Ticks belong to trades and outlast the filter, but a split takes just the ticked trades on
// screen. Eight are ticked and "IB" shows four, so four are split and the four hidden ones stay
// ticked.
TEST_F(CodeLocatorTest, ASplitWithTheFilterOnAssignsOnlyTheTradesShownAndKeepsTheHiddenTicks)
{
    build();
    auto* frame = qobject_cast<TDataSeperateListFrame*>(form->VisibleFrame());
    // The check-box title twice: nothing, then every trade ticked.
    const QPoint title = grid()->CellRect(1, 0).center();
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(grid()->childAt(title), Qt::LeftButton, {}, grid()->childAt(title)->mapFrom(grid(), title));
    ASSERT_EQ(frame->SelectList()->Count(), Codes.size());
    EXPECT_EQ(frame->SelectionText(), QStringLiteral("已选 8 笔"));

    QTest::mouseClick(form->rbFilter, Qt::LeftButton);
    type(QStringLiteral("IB"));
    ASSERT_EQ(shown(), (QStringList{"IB1001", "ib0305", "IB0102", "IBZ9"}));
    EXPECT_EQ(frame->SelectionText(), QStringLiteral("已选 8 笔（4 笔被过滤隐藏）"));
    EXPECT_EQ(frame->StatusText(), QStringLiteral(" 当前第1行/共4行"));

    splittest::DialogDriver dialogs;
    QString description;
    // Has to be set before the button is clicked, as the dialog is answered while that click is
    // still being handled.
    dialogs.next([&description](TDataSeperateEditForm& dialog) {
        description = dialog.LabelDesc->text();
        splittest::chooseAccountSet(dialog.cb_zt, QStringLiteral("2"));
        splittest::chooseValue(dialog.cb_tzlx, QStringLiteral("0"));
        QTest::mouseClick(dialog.BBtnOK, Qt::LeftButton);
    });
    auto historyRows = [this] {
        backend::Statement history(db(), "SELECT COUNT(*) FROM bank_trade_history");
        // A count of -1 means the query gave no row, which no real count can be.
        return history.step() ? history.int32(0) : -1;
    };
    const int historyBefore = historyRows();
    calls().clear();
    QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    ASSERT_TRUE(dialogs.shown);
    EXPECT_EQ(description, QStringLiteral("将拆分 4 笔成交"));

    // The trailing space ends the name, so a call whose name merely begins the same is left out.
    const QStringList writes = calls().filter(QStringLiteral("Bank_DataSeperate_Add "));
    ASSERT_EQ(writes.size(), 1);
    // One call carries all the trades, with an item for each.
    EXPECT_EQ(writes[0].count(QStringLiteral("<Item ")), 4);
    EXPECT_EQ(historyRows() - historyBefore, 4) << "no history for a trade that was not on screen";

    EXPECT_EQ(frame->SelectList()->Count(), Codes.size()) << "hidden ticks stay across the reload";
    type(QString());
    EXPECT_EQ(shown(), Codes);
    EXPECT_EQ(frame->SelectionText(), QStringLiteral("已选 8 笔"));
}

TEST_F(CodeLocatorTest, AFilterThatMatchesNothingShowsNoRowInTheStatusBar)
{
    build();
    auto* frame = qobject_cast<TDataSeperateListFrame*>(form->VisibleFrame());
    QTest::mouseClick(form->rbFilter, Qt::LeftButton);
    type(QStringLiteral("ZZ"));
    EXPECT_EQ(shown(), QStringList());
    EXPECT_EQ(frame->StatusText(), QStringLiteral(" 当前第0行/共0行"));
    // One trade is ticked after loading without any click. The filter hides it, so it still counts
    // as selected but gives the button nothing to split.
    EXPECT_EQ(frame->SelectionText(), QStringLiteral("已选 1 笔（1 笔被过滤隐藏）"));
    EXPECT_FALSE(form->btnAdd->isEnabled()) << "no ticked trade on screen to split";
}

// build is not called, so there is no frame and no dataset behind the bar. Typing, Down, Enter and
// a mode switch must all pass without a backend call or an error, and the focus stays in the edit,
// as there is no grid to move to.
TEST_F(CodeLocatorTest, WithoutACategoryTypingDoesNothing)
{
    ASSERT_EQ(form->VisibleFrame(), nullptr);
    calls().clear();
    type(QStringLiteral("IB"));
    QTest::keyClick(form->edtCodePos, Qt::Key_Down);
    QTest::keyClick(form->edtCodePos, Qt::Key_Return);
    deliverPostedEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->edtCodePos);
    QTest::mouseClick(form->rbFilter, Qt::LeftButton);
    EXPECT_EQ(calls(), QStringList());
    EXPECT_EQ(takeReportedErrors(), QStringList());
}

} // namespace
