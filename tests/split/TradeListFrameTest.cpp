// The trade list of one category against the real backend: what the grid shows, the status bar,
// and what a failing or broken host leaves behind.

#include "split/daVuviZarevovaFrame.h"
#include "tests/support/TradeTestSupport.h"

#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <QAbstractItemModel>
#include <QApplication>

namespace {

// Builds the request that the provider hands to the frame. Fund 0 does not restrict the list to
// one account set.
QString listParam(int fundId, QDate day, int type)
{
    return QStringLiteral("<param FundID=\"%1\" Ywrq=\"%2\" Type=\"%3\"/>").arg(fundId).arg(day.toString(Qt::ISODate)).arg(type);
}

// Each test creates its own frame through makeFrame() and steers the provider by changing param
// between refreshes.
class TradeListFrameTest : public HostFixture {
protected:
    // A frame made by the factory whose provider answers `param` (empty: refuses).
    std::unique_ptr<QWidget> makeFrame()
    {
        // The frame is a child of this widget and is deleted with it, so a test must hold the
        // returned pointer for as long as it uses frame.
        auto owner = std::make_unique<QWidget>();
        TBaseListFrame* made = CreateTradeListFrame(owner.get(), 1, [this](QString& text) {
            // Records the text as it arrives, before it is replaced, so a test can check how often
            // the provider was asked and with what.
            asked << text;
            if (param.isEmpty())
                return false;
            text = param;
            return true;
        });
        frame = qobject_cast<TDataSeperateListFrame*>(made);
        return owner;
    }

    QAbstractItemModel* model() const { return frame->DBGridEh1->model(); }
    int rows() const { return model()->rowCount(); }
    // Takes the field name rather than a position, so these checks do not depend on the column
    // order.
    QString cell(int row, const char* field) const
    {
        const grid::TColumnEh* column = frame->FindColumn(QString::fromLatin1(field), false);
        return model()->index(row, column->Index()).data().toString();
    }

    QString param;
    QStringList asked;
    TDataSeperateListFrame* frame = nullptr;
};

TEST_F(TradeListFrameTest, FactoryMakesAnUnnamedChildWithSplitActionAndCheckBoxColumnFirst)
{
    const auto owner = makeFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), owner.get());
    EXPECT_TRUE(frame->objectName().isEmpty());
    EXPECT_EQ(frame->acAdd->text(), QStringLiteral("拆分"));
    EXPECT_EQ(frame->acAdd->toolTip(), QStringLiteral("拆分"));
    EXPECT_EQ(frame->acAdd->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_FALSE(frame->acEdit->isVisible());
    EXPECT_FALSE(frame->acDel->isVisible());
    EXPECT_FALSE(frame->acFind->isVisible());
    EXPECT_TRUE(frame->acRefresh->isVisible());
    EXPECT_EQ(frame->LookField(), QStringLiteral("sn"));
    EXPECT_TRUE(frame->SortEnabled());
    EXPECT_TRUE(frame->MultiSelect());

    QStringList titles;
    for (int c = 0; c < model()->columnCount(); ++c)
        titles << model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"选择", "账套名称", "投资类型", "持仓分类", "交易类别", "市场类别", "市场代码", "成交时间", "成交日期", "结算日期", "成交编号", "数量", "成交金额", "交易对手", "备注"}));
    // Widths are scaled and then cut to a whole number, so the expectation has to do the same.
    EXPECT_EQ(frame->FindColumn(QStringLiteral("l_ztbh"), false)->Width(), int(200 * frame->ColumnWidthScale()));
    EXPECT_EQ(frame->FindColumn(QStringLiteral("cjje"), false)->Alignment(), Qt::AlignRight);
    EXPECT_EQ(frame->FindColumn(QStringLiteral("d_cjsj"), false)->Alignment(), Qt::AlignHCenter);
}

TEST_F(TradeListFrameTest, ShowsPickTextsForCodesAndAmountsWithSeparatorsAndTwoDecimals)
{
    struct Case {
        TestTrade trade;
        const char* account;
        const char* investType;
        const char* positionClass;
        const char* quantity;
        const char* amount;
    };
    // Quantities are stored in ten-thousandths and amounts in hundredths: 123456789000 shows as
    // 12,345,678.90 and 123456750 as 1,234,567.50. The quantity 9999990 is 999.999 and rounds up
    // to 1,000.00, while the amount 99999 stays 999.99. A NULL code shows an empty cell, and the
    // position class 7, which has no text, shows the code itself.
    const Case cases[] = {
        {{3, 1, 1, 0, 103, "IB010215", 123456789000, 123456750, {}}, "1_鼎元稳健增利债券型证券投资基金", "交易性金融资产",
            "买断式回购标的券", "12,345,678.90", "1,234,567.50"},
        {{3, 1, 90, 5, 203, "IB010218", 9999990, 99999, {}}, "90_鼎元基金管理有限公司固有资金", "交易性金融负债",
            "债券借贷标的券", "1,000.00", "999.99"},
        {{3, 2, {}, 1, 0, "IB012305", 5000, 100000, {}}, "", "可供出售金融资产", "自有资产", "0.50", "1,000.00"},
        {{3, 2, {}, {}, 7, "IB019921", 0, -123456789, {}}, "", "", "7", "0.00", "-1,234,567.89"},
    };
    QList<TestTrade> trades;
    for (const Case& c : cases)
        trades << c.trade;
    addTrades(QuietDay, trades);
    // One request returns the trades of account sets 1 and 90 as well as the unassigned ones.
    param = listParam(0, QuietDay, 3);
    const auto owner = makeFrame();
    frame->RefreshList();

    ASSERT_EQ(rows(), int(std::size(cases)));
    // Rows come back in the order the trades were added, which lets the row number pick the case.
    for (int row = 0; row < rows(); ++row) {
        const Case& c = cases[row];
        EXPECT_EQ(cell(row, "l_ztbh"), QString::fromUtf8(c.account)) << row;
        EXPECT_EQ(cell(row, "l_tzlx"), QString::fromUtf8(c.investType)) << row;
        EXPECT_EQ(cell(row, "l_ccfl"), QString::fromUtf8(c.positionClass)) << row;
        EXPECT_EQ(cell(row, "l_sclb"), QStringLiteral("银行间市场")) << row;
        EXPECT_EQ(cell(row, "en_sl"), QString::fromUtf8(c.quantity)) << row;
        EXPECT_EQ(cell(row, "cjje"), QString::fromUtf8(c.amount)) << row;
    }
    // One refresh asks the provider exactly once and hands it an empty text to fill.
    EXPECT_EQ(asked, QStringList{QString()});
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(TradeListFrameTest, StatusBarShowsTheRowTheReloadReturnedToAndNoRowForAnEmptyList)
{
    // Default trades belong to category 1, the type asked for in the next line.
    addTrades(QuietDay, QList<TestTrade>(10));
    param = listParam(0, QuietDay, 1);
    const auto owner = makeFrame();
    // Before the first refresh the status text is empty, which differs from the "0 of 0" of a list
    // that was loaded and has no rows.
    EXPECT_EQ(frame->StatusText(), QString());
    frame->RefreshList();
    EXPECT_EQ(frame->StatusText(), QStringLiteral(" 当前第1行/共10行"));

    // Moves off the first row, so that returning to row 3 can be told from simply starting at the
    // top again.
    frame->ADODataSet1->SetRecNo(3);
    frame->RefreshList();
    EXPECT_EQ(frame->ADODataSet1->RecNo(), 3);
    EXPECT_EQ(frame->StatusText(), QStringLiteral(" 当前第3行/共10行"));

    // The day after has no trades, so the request succeeds with no rows, and the old ones must go.
    param = listParam(0, QuietDay.addDays(1), 1);
    frame->RefreshList();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(frame->StatusText(), QStringLiteral(" 当前第0行/共0行"));
}

TEST_F(TradeListFrameTest, HostErrorIsShownAndThePreviousRowsStay)
{
    // Both ways a call can fail: an answer forged in the test, whose text must be shown unchanged,
    // and a refusal by the real backend, whose message only has to name the Type attribute.
    struct Case {
        const char* name;
        bool tampered; // the host answers -1 with a text, else the real backend refuses the type
        QString message;
    };
    const Case cases[] = {
        {"host failure", true, QStringLiteral("数据库忙，请稍后再试")},
        {"bad type", false, {}},
    };
    addTrades(QuietDay, QList<TestTrade>(4));
    for (const Case& c : cases) {
        // Set again for each case, because the bad type case leaves param asking for type 9.
        param = listParam(0, QuietDay, 1);
        const auto owner = makeFrame();
        frame->RefreshList();
        ASSERT_EQ(rows(), 4) << c.name;
        boxes.clear();
        if (c.tampered) {
            tamper(QStringLiteral("bank_DataSeperate_List"), [&c](QVariant&, QString& error) {
                error = c.message;
                return -1;
            });
        } else {
            param = listParam(0, QuietDay, 9);
        }
        frame->RefreshList();
        // Removed straight after the one call it is meant for, so that the next case's first
        // refresh reaches the real backend.
        clearTampering();
        ASSERT_EQ(boxes.boxes().size(), 1) << c.name;
        if (c.tampered)
            EXPECT_EQ(boxes.boxes()[0].text, c.message);
        else
            EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("Type"))) << qPrintable(boxes.boxes()[0].text);
        EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("获取数据错误"));
        EXPECT_EQ(boxes.boxes()[0].flags, 16);
        EXPECT_EQ(rows(), 4) << c.name;
        // The grid gets its rows through dsData, so a failed refresh must not leave it detached
        // from the dataset.
        EXPECT_EQ(frame->dsData->DataSet(), frame->ADODataSet1);
    }
}

TEST_F(TradeListFrameTest, AnAnswerThatIsNotATradeRowsetRaisesAndLeavesTheFrameUsable)
{
    // A well-formed ADO rowset with one row that lacks the cjje column: it parses, and fails only
    // when the fields are looked up.
    const QString noAmounts = QStringLiteral(
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
        "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
        "<s:ElementType name='row' content='eltOnly'><s:AttributeType name='sn'><s:datatype dt:type='int'/>"
        "</s:AttributeType><s:AttributeType name='en_sl'><s:datatype dt:type='number'/></s:AttributeType>"
        "</s:ElementType></s:Schema><rs:data><z:row sn='1' en_sl='5'/></rs:data></xml>");
    struct Case {
        QVariant result;
        const char* message;
    };
    // Each answer comes with return code 0, so the host call counts as a success and the frame has
    // to find the fault in the data. An empty string and a missing value are refused like foreign
    // text.
    const Case cases[] = {
        {QStringLiteral("<html>网关超时</html>"), "不是记录集"},
        {QString(), "不是记录集"},
        {QVariant(), "不是记录集"},
        {noAmounts, "没有字段 cjje"},
    };
    addTrades(QuietDay, QList<TestTrade>(3));
    param = listParam(0, QuietDay, 1);
    const auto owner = makeFrame();
    frame->RefreshList();
    ASSERT_EQ(rows(), 3);
    for (const Case& c : cases) {
        tamper(QStringLiteral("bank_DataSeperate_List"), [&c](QVariant& result, QString&) {
            result = c.result;
            return 0;
        });
        try {
            frame->RefreshList();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const data::EDatabaseError& e) {
            // Only EDatabaseError is accepted here; any other exception type escapes and fails the
            // test.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << qPrintable(e.message());
        }
        clearTampering();
        EXPECT_EQ(rows(), 3);
        // An override cursor left behind by the exception would stay over the whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The same frame must load again as soon as the host answers properly.
        frame->RefreshList();
        EXPECT_EQ(rows(), 3);
    }
    // These errors reach the caller as exceptions and must not be shown in a message box as well.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(TradeListFrameTest, ARefusingProviderMeansNoQueryAndNoMessage)
{
    addTrades(QuietDay, QList<TestTrade>(2));
    param = listParam(0, QuietDay, 1);
    const auto owner = makeFrame();
    frame->RefreshList();
    ASSERT_EQ(rows(), 2);
    calls().clear();
    // An empty param makes the provider return false from here on.
    param.clear();
    frame->RefreshList();
    EXPECT_EQ(rows(), 2);
    // The refusal comes before any host call, so the rows on screen are simply left alone.
    EXPECT_EQ(calls(), QStringList());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

} // namespace
