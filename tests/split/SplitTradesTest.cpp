// The split of ticked trades through the frame's "拆分" action against the real backend: what is
// sent, what the list shows afterwards, and what a cancel, a refusal or a bad dictionary leaves.

#include "split/daVuviZarevovaFrame.h"
#include "split/daVuviZarevovaSplit.h"
#include "tests/split/SplitTestSupport.h"

#include "host/Vnobjutils.h"
#include "platform/grid/DBGridEh.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>

namespace {

using namespace splittest;

// Selects the repo category in three places that must agree: the trades SetUp() adds, the list
// parameter and the Type attribute that item() writes out.
constexpr int RepoType = 3;
// The trailing space is part of the match: a logged call is the method name, a space and the
// parameter text, so SplitMethod + sent is a whole entry. The filter is case sensitive, hence the
// differing first letters.
const QString SplitMethod = QStringLiteral("Bank_DataSeperate_Add ");
const QString ListMethod = QStringLiteral("bank_DataSeperate_List ");

// What a split writes to one trade. A database NULL becomes an invalid QVariant, so a default
// Assignment{} equals a trade that was never split.
struct Assignment {
    QVariant ztbh;
    QVariant tzlx;
    QVariant ccfl;
    friend bool operator==(const Assignment&, const Assignment&) = default;
};

// GoogleTest finds this by argument lookup and prints a failed comparison as "2/5/203"; a NULL
// column prints as nothing.
void PrintTo(const Assignment& a, std::ostream* os)
{
    *os << a.ztbh.toString().toStdString() << '/' << a.tzlx.toString().toStdString() << '/'
        << a.ccfl.toString().toStdString();
}

// Each test starts with four equal, unassigned trades in a visible list, no ticks and an empty
// call log.
class SplitTradesTest : public HostFixture {
protected:
    void SetUp() override
    {
        // The host comes first, since adding trades and creating the frame both need its database.
        HostFixture::SetUp();
        TestTrade trade;
        trade.type = RepoType;
        sns = addTrades(QuietDay, QList<TestTrade>(4, trade));
        owner.resize(1000, 400);
        // The provider reads listAllowed on every call, so a test can make it refuse after the
        // frame has been filled. FundID 0 also lists trades that belong to no account set yet.
        frame = qobject_cast<TDataSeperateListFrame*>(CreateTradeListFrame(&owner, RepoType, [this](QString& text) {
            if (!listAllowed)
                return false;
            text = QStringLiteral("<param FundID=\"0\" Ywrq=\"%1\" Type=\"%2\"/>")
                       .arg(QuietDay.toString(Qt::ISODate))
                       .arg(RepoType);
            return true;
        }));
        ASSERT_NE(frame, nullptr);
        frame->resize(owner.size());
        // tick() clicks at real cell positions, so the window has to be sized and exposed before
        // the first click.
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        frame->RefreshList();
        ASSERT_EQ(model()->rowCount(), 4);
        // The refresh ticked the current row: start from none.
        tick(0);
        ASSERT_EQ(ticked(), QList<int>());
        // Drops the calls made by the setup refresh, so the tests count only what their own action
        // sends.
        calls().clear();
    }

    QAbstractItemModel* model() const { return frame->DBGridEh1->model(); }
    QString cell(int row, const char* field) const
    {
        const grid::TColumnEh* column = frame->FindColumn(QString::fromLatin1(field), false);
        return model()->index(row, column->Index()).data().toString();
    }

    // Toggles the row's check box with a click, as a user does.
    void tick(int row)
    {
        // The grid counts cells from 1 here: column 1 holds the check boxes, and data row 0 is
        // cell row 1.
        const QPoint pos = frame->DBGridEh1->CellRect(1, row + 1).center();
        // The click has to go to the child widget lying at that point, in that child's own
        // coordinates, because a mouse event sent to the grid itself would not be passed down to
        // it.
        QWidget* target = frame->DBGridEh1->childAt(pos);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(frame->DBGridEh1, pos));
    }
    // The sn values of the ticked trades in the order they were ticked, not in row order.
    QList<int> ticked() const
    {
        QList<int> ids;
        for (int i = 0; i < frame->SelectList()->Count(); ++i)
            ids << frame->SelectList()->Get(i).toInt();
        return ids;
    }

    Assignment stored(int sn)
    {
        backend::Statement query(db(), "SELECT l_ztbh, l_tzlx, l_ccfl FROM bank_trade WHERE sn = ?1");
        query.bind(1, sn);
        EXPECT_TRUE(query.step());
        // Keeps NULL apart from 0, which is itself a valid code for the investment type and the
        // position class.
        auto value = [&query](int column) { return query.isNull(column) ? QVariant() : QVariant(query.int32(column)); };
        return {value(0), value(1), value(2)};
    }
    // Follows the order of sns, which is the row order of the list, whatever order the trades were
    // ticked in.
    QList<Assignment> storedAll()
    {
        QList<Assignment> all;
        for (int sn : sns)
            all << stored(sn);
        return all;
    }

    // The date and Type repeat what the provider in SetUp() answers, so a change of QuietDay or
    // RepoType needs one here too.
    QString item(const char* fundId, int sn, int tzlx, int ccfl) const
    {
        return QStringLiteral("<Item FundID=\"%1\" rq=\"2024-03-20\" Type=\"3\" sqbh=\"%2\" tzlx=\"%3\" ccfl=\"%4\"/>")
            .arg(QLatin1String(fundId))
            .arg(sn)
            .arg(tzlx)
            .arg(ccfl);
    }

    // Runs the action from the event loop, where the host catches what a handler lets through;
    // the steps act on its dialog.
    void splitFromEventLoop(std::function<void(TDataSeperateEditForm&)> steps)
    {
        // Set before the trigger, so the wait below ends even if the handler throws. The loop
        // tests it only after processEvents() returns, by which time the modal dialog has closed.
        bool done = false;
        QTimer::singleShot(0, frame, [this, &done] {
            done = true;
            frame->acAdd->trigger();
        });
        // Has to be queued after the trigger: the action's timer fires first and opens the dialog,
        // and the dialog's own event loop then runs the steps. The other way round the driver
        // would find no modal dialog and give up.
        dialogs.next(std::move(steps));
        for (QDeadlineTimer deadline(30000); !done && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        deliverPostedEvents();
    }

    QList<int> sns;
    bool listAllowed = true;
    QWidget owner;
    TDataSeperateListFrame* frame = nullptr;
    DialogDriver dialogs;
};

TEST_F(SplitTradesTest, ThreeTickedTradesGoInTickOrderWithTheDialogsChoicesAndTheReloadShowsThem)
{
    // An order that is neither ascending nor descending, so sending by row or by sn would be
    // noticed.
    for (int row : {2, 0, 1})
        tick(row);
    ASSERT_EQ(ticked(), (QList<int>{sns[2], sns[0], sns[1]}));
    // The steps are queued first because trigger() does not return until the dialog has closed.
    dialogs.next([](TDataSeperateEditForm& dialog) {
        chooseAccountSet(dialog.cb_zt, QStringLiteral("2"));
        chooseValue(dialog.cb_tzlx, QStringLiteral("5"));
        chooseValue(dialog.cbCcfl, QStringLiteral("203"));
        QTest::mouseClick(dialog.BBtnOK, Qt::LeftButton);
    });
    frame->acAdd->trigger();
    ASSERT_TRUE(dialogs.shown);

    const QString sent = QStringLiteral("<Param sjcf=\"0\" >") + item("2", sns[2], 5, 203) + item("2", sns[0], 5, 203)
        + item("2", sns[1], 5, 203) + QStringLiteral("</Param>");
    EXPECT_EQ(calls().filter(SplitMethod), QStringList{SplitMethod + sent});
    // The list was asked again after the write.
    const qsizetype write = calls().indexOf(SplitMethod + sent);
    // With no such call the index is -1, and mid(0) below would search the whole log instead of
    // the part after the write.
    ASSERT_GE(write, 0);
    EXPECT_EQ(calls().mid(write + 1).filter(ListMethod).size(), 1);

    // The fourth trade was not ticked and must keep its three NULLs.
    const Assignment split{2, 5, 203};
    EXPECT_EQ(storedAll(), (QList<Assignment>{split, split, split, Assignment{}}));
    for (int row = 0; row < 3; ++row) {
        // The cells show the texts for the codes just sent: 2, 5 and 203.
        EXPECT_EQ(cell(row, "l_ztbh"), QStringLiteral("2_鼎元中短债债券型证券投资基金")) << row;
        EXPECT_EQ(cell(row, "l_tzlx"), QStringLiteral("交易性金融负债")) << row;
        EXPECT_EQ(cell(row, "l_ccfl"), QStringLiteral("债券借贷标的券")) << row;
    }
    EXPECT_EQ(cell(3, "l_tzlx"), QString());
    EXPECT_EQ(ticked(), (QList<int>{sns[2], sns[0], sns[1]}));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SplitTradesTest, CancelSendsNothingAndReloadsKeepingTheTicks)
{
    tick(3);
    tick(1);
    // A choice is made before cancelling, so there is something that could wrongly be sent.
    dialogs.next([](TDataSeperateEditForm& dialog) {
        chooseValue(dialog.cb_tzlx, QStringLiteral("0"));
        QTest::mouseClick(dialog.BBtnCancel, Qt::LeftButton);
    });
    frame->acAdd->trigger();
    ASSERT_TRUE(dialogs.shown);
    EXPECT_EQ(calls().filter(SplitMethod), QStringList());
    // A cancel still reloads the list once, unlike a refusal by the host.
    EXPECT_EQ(calls().filter(ListMethod).size(), 1);
    EXPECT_EQ(ticked(), (QList<int>{sns[3], sns[1]}));
    EXPECT_EQ(storedAll(), QList<Assignment>(4));
}

TEST_F(SplitTradesTest, WithoutAListParameterNothingIsAskedOrSent)
{
    tick(0);
    listAllowed = false;
    QVariant nodeId;
    dialogs.next([](TDataSeperateEditForm&) { ADD_FAILURE() << "the dialog opened"; });
    // Called directly rather than through the action, to see the result it returns.
    EXPECT_FALSE(frame->SplitTrades(nodeId));
    // Lets the driver's pending timer run out inside this test; it finds no modal dialog and
    // leaves shown false.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogs.shown);
    EXPECT_EQ(calls(), QStringList());
}

TEST_F(SplitTradesTest, AHostRefusalIsShownAndLeavesDatabaseListAndTicksAsTheyWere)
{
    // prepare runs before the dialog opens. whileOpen runs between the choice and the OK click,
    // for a right that is lost after the dialog has been filled; it may be empty, and calling an
    // empty std::function would throw.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> whileOpen;
        const char* hostSays; // part of the host's message
    };
    const Case cases[] = {
        {"user without the split right", [this] { logOn(2, QStringLiteral("lina")); }, {}, "权限"},
        {"account set no longer the user's", [this] { logOn(3, QStringLiteral("wangfang")); },
            [this] { db().exec("DELETE FROM user_account_set WHERE l_user = 3 AND l_ztbh = 3"); }, "不是当前用户的账套"},
        {"second trade moved to another day",
            [this] {
                // sns[0] is ticked second, so the message has to name item 2. The move is not
                // undone and would spoil any case after it, so this one stays last.
                backend::Statement move(db(), "UPDATE bank_trade SET d_ywrq = '2024-03-21' WHERE sn = ?1");
                move.bind(1, sns[0]).run();
            },
            {}, "第 2 项"},
    };
    tick(1);
    tick(0);
    tick(2);
    const QList<int> before = ticked();
    const QStringList shownBefore{cell(0, "l_tzlx"), cell(1, "l_tzlx"), cell(2, "l_tzlx")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        calls().clear();
        boxes.clear();
        dialogs.next([&c](TDataSeperateEditForm& dialog) {
            chooseValue(dialog.cb_tzlx, QStringLiteral("0"));
            if (c.whileOpen)
                c.whileOpen();
            QTest::mouseClick(dialog.BBtnOK, Qt::LeftButton);
        });
        frame->acAdd->trigger();
        ASSERT_TRUE(dialogs.shown);

        EXPECT_EQ(calls().filter(SplitMethod).size(), 1);
        // No reload follows a refusal, so the rows and ticks on screen are the ones from before.
        EXPECT_EQ(calls().filter(ListMethod), QStringList());
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("数据拆分"));
        EXPECT_EQ(boxes.boxes()[0].flags, 48);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QString::fromUtf8(c.hostSays))) << boxes.boxes()[0].text.toStdString();
        // One bad item refuses the whole request: the first and third trades, which are valid in
        // the last case, are not written either.
        EXPECT_EQ(storedAll(), QList<Assignment>(4));
        EXPECT_EQ(ticked(), before);
        EXPECT_EQ((QStringList{cell(0, "l_tzlx"), cell(1, "l_tzlx"), cell(2, "l_tzlx")}), shownBefore);
        // Back to the user the fixture started with, so that the next case's prepare decides alone
        // who is logged on.
        logOn(1, QStringLiteral("zhangwei"));
    }
}

TEST_F(SplitTradesTest, AnInvestmentTypeCodeThatIsNoWholeNumberEndsTheSplitWithAnErrorBeforeSending)
{
    addInvestType(db(), QStringLiteral("X1"), QStringLiteral("其他金融资产"));
    setInvestTypeRule(db(), 1, QStringLiteral("0"));
    tick(0);
    // The error leaves the action's handler as an exception, so the action must run from the event
    // loop, where the host catches and records it.
    splitFromEventLoop([](TDataSeperateEditForm& dialog) {
        chooseValue(dialog.cb_tzlx, QStringLiteral("X1"));
        EXPECT_EQ(dialog.cbCcfl->Value(), QStringLiteral("0"));
        QTest::mouseClick(dialog.BBtnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(dialogs.shown);
    const QStringList errors = takeReportedErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("X1"))) << errors[0].toStdString();
    EXPECT_EQ(calls().filter(SplitMethod), QStringList());
    EXPECT_EQ(calls().filter(ListMethod), QStringList());
    EXPECT_EQ(storedAll(), QList<Assignment>(4));
    EXPECT_EQ(ticked(), QList<int>{sns[0]});
}

// Needs no host: it checks the text builder alone, with all five characters that XML reserves.
TEST(SplitParamText, WritesEveryValueAsEscapedAttributeTextInTheGivenOrder)
{
    TVariantList ids;
    ids.Add(17);
    // Ids may be numbers or text; both are written as text and escaped alike.
    ids.Add(QStringLiteral("a&b<c>\"d'"));
    const TSplitChoice choice{QStringLiteral("1&2"), 5, QStringLiteral("<103>")};
    EXPECT_EQ(SplitParamText(choice, QStringLiteral("2024-03-20\"x'"), 3, ids),
        QStringLiteral("<Param sjcf=\"0\" >"
                       "<Item FundID=\"1&amp;2\" rq=\"2024-03-20&quot;x&apos;\" Type=\"3\" sqbh=\"17\" tzlx=\"5\" ccfl=\"&lt;103&gt;\"/>"
                       "<Item FundID=\"1&amp;2\" rq=\"2024-03-20&quot;x&apos;\" Type=\"3\" sqbh=\"a&amp;b&lt;c&gt;&quot;d&apos;\" "
                       "tzlx=\"5\" ccfl=\"&lt;103&gt;\"/>"
                       "</Param>"));
    // No ids still give a complete Param element, with nothing inside.
    EXPECT_EQ(SplitParamText(choice, QStringLiteral("2024-03-20"), 3, TVariantList()),
        QStringLiteral("<Param sjcf=\"0\" ></Param>"));
}

} // namespace
