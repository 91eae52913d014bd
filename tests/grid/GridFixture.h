#pragma once
// A grid on screen (offscreen platform) over an ADO dataset of n trades:
// sn = 1..n, vc_isin "IB0001"..., cjje = sn * 1000.5 (2 decimals), flag = sn is odd,
// l_tzlx "0" for even and "5" for odd sn, and a hidden key column "hid". The item-model tester
// watches the grid's model through every test.

#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "tests/support/FieldDefs.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <memory>
#include <vector>

namespace gridtest {

inline ado::RecordsetPtr makeTrades(int count)
{
    using testfields::field;
    std::vector<ado::FieldDef> fields{field("sn", ado::adInteger), field("vc_isin", ado::adVarWChar),
        testfields::numeric("cjje", 2), field("flag", ado::adBoolean), field("l_tzlx", ado::adVarWChar),
        field("hid", ado::adInteger)};
    fields[1].definedSize = 20;
    fields[5].hidden = true;
    auto rows = std::make_shared<ado::RowStore>(fields);
    rows->reserve(count);
    for (int sn = 1; sn <= count; ++sn) {
        rows->beginRow();
        rows->setInteger(0, sn);
        rows->setString(1, QStringLiteral("IB%1").arg(sn, 4, 10, QLatin1Char('0')));
        rows->setDecimal(2, ado::Decimal(std::int64_t(sn) * 100050, 2));
        rows->setBoolean(3, sn % 2 == 1);
        rows->setString(4, sn % 2 ? QStringLiteral("5") : QStringLiteral("0"));
        rows->setInteger(5, sn);
        rows->endRow();
    }
    return ado::Recordset::create(rows);
}

class GridFixture : public ::testing::Test {
protected:
    explicit GridFixture(int rows = 20)
    {
        source.SetDataSet(&dataSet);
        dataSet.SetRecordset(makeTrades(rows));
        grid.SetDataSource(&source);
        grid.resize(420, 300);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    std::vector<grid::TColumnEh*> addColumns(std::initializer_list<const char*> fields)
    {
        std::vector<grid::TColumnEh*> made;
        for (const char* name : fields) {
            grid::TColumnEh* column = grid.Columns().Add();
            column->SetFieldName(QString::fromLatin1(name));
            made.push_back(column);
        }
        return made;
    }

    QPoint cellCentre(int x, int y) const { return grid.CellRect(x, y).center(); }

    // A click at a client position, delivered where the grid's part under it receives it.
    void clickAt(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = grid.childAt(pos);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, button, modifiers, target->mapFrom(&grid, pos));
    }

    QImage render()
    {
        QImage image(grid.size(), QImage::Format_ARGB32);
        grid.render(&image);
        return image;
    }

    data::TADODataSet dataSet;
    data::TDataSource source;
    grid::TDBGridEh grid;
    QAbstractItemModelTester modelTester{grid.DataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace gridtest
