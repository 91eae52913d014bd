#pragma once
// A list frame on screen (offscreen platform) over an ADO dataset whose rows a test "server"
// holds: every load hands the frame a fresh recordset of the server's current rows, as the
// trade list does with the host's answer.
//
// Fields: sn (integer key), code (text), amount (numeric, 2 decimals), l_xgbz (status code),
// l_tzlx (text code "0"/"5"). The item-model tester watches the grid's model through every test.

#include "framework/Base_ListFrame.h"
#include "host/Vnobjutils.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/RowStore.h"
#include "platform/data/DataSet.h"
#include "tests/support/FieldDefs.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace frametest {

struct Row {
    int sn = 0;
    QString code;
    qint64 cents = 0;
    int status = 0;
    QString tzlx = QStringLiteral("0");
};

inline std::vector<Row> numberedRows(int count)
{
    std::vector<Row> rows;
    for (int sn = 1; sn <= count; ++sn)
        rows.push_back({sn, QStringLiteral("C%1").arg(sn, 3, 10, QLatin1Char('0')), sn * 10050, 0, sn % 2 ? "5" : "0"});
    return rows;
}

inline ado::RecordsetPtr recordsetOf(const std::vector<Row>& rows)
{
    using testfields::field;
    auto store = std::make_shared<ado::RowStore>(std::vector<ado::FieldDef>{field("sn", ado::adInteger),
        field("code", ado::adVarWChar), testfields::numeric("amount", 2), field("l_xgbz", ado::adInteger),
        field("l_tzlx", ado::adVarWChar)});
    store->reserve(int(rows.size()));
    for (const Row& row : rows) {
        store->beginRow();
        store->setInteger(0, row.sn);
        store->setString(1, row.code);
        store->setDecimal(2, ado::Decimal(row.cents, 2));
        store->setInteger(3, row.status);
        store->setString(4, row.tzlx);
        store->endRow();
    }
    return ado::Recordset::create(store);
}

class FrameFixture : public ::testing::Test {
protected:
    explicit FrameFixture(int rowCount = 10)
        : rows(numberedRows(rowCount))
    {
        frame.OnRefresh.set([this](data::TDataSet*& dataSet) {
            ++refreshes;
            dataSet = &adoData;
            adoData.SetRecordset(recordsetOf(rows));
        });
        frame.resize(640, 400);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    // The usual columns of these tests, in this order after any feature columns.
    void addColumns()
    {
        frame.SetColumnSpec(frame.FindColumn("sn", true), "width=50;title=SN");
        frame.SetColumnSpec(frame.FindColumn("code", true), "width=80;title=CODE");
        frame.SetColumnSpec(frame.FindColumn("amount", true), "width=100;title=AMOUNT");
    }

    grid::TDBGridEh& grid() { return *frame.DBGridEh1; }
    int recNo() const { return adoData.Active() ? adoData.RecNo() : 0; }
    int currentSn() const { return adoData.FieldByName("sn")->AsInteger(); }

    // Node IDs of the selection as integers, in selection order.
    QList<int> ticked() const
    {
        QList<int> sns;
        if (const TVariantList* list = frame.SelectList())
            for (int i = 0; i < list->Count(); ++i)
                sns.append(list->Get(i).toInt());
        return sns;
    }

    // Grid cell coordinates: x counts the indicator as 0, y the title row as 0.
    QPoint cellCentre(int x, int y) { return grid().CellRect(x, y).center(); }
    QWidget* partAt(const QPoint& pos)
    {
        QWidget* target = grid().childAt(pos);
        EXPECT_NE(target, nullptr);
        return target;
    }
    void clickCell(int x, int y, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint pos = cellCentre(x, y);
        QWidget* target = partAt(pos);
        if (!target)
            return;
        QTest::mouseClick(target, button, modifiers, target->mapFrom(&grid(), pos));
    }
    void doubleClickCell(int x, int y)
    {
        const QPoint pos = cellCentre(x, y);
        QWidget* target = partAt(pos);
        if (!target)
            return;
        // As the window system delivers it: a click, then the second press as a double click.
        const QPoint at = target->mapFrom(&grid(), pos);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    }

    QImage render()
    {
        QImage image(grid().size(), QImage::Format_ARGB32);
        grid().render(&image);
        return image;
    }

    std::vector<Row> rows;
    int refreshes = 0;
    data::TADODataSet adoData;
    TBaseListFrame frame;
    QAbstractItemModelTester modelTester{frame.DBGridEh1->DataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace frametest
