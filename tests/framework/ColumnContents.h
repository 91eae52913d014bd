#pragma once
// What the trade list's narrowest columns hold, loaded into a list frame with the trade list's
// specifications: a date and a date-time (specified 60 wide) and a 17-character trade number
// (120), each centred or left as there. Every cell must show its text whole.

#include "framework/Base_ListFrame.h"
#include "platform/ado/RowStore.h"
#include "platform/data/DataSet.h"
#include "tests/support/FieldDefs.h"

#include <QDateTime>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace frametest {

// The frame shows dataSet, which must outlive it.
inline void expectColumnsShowWhatTheyHold(TBaseListFrame& frame, data::TADODataSet& dataSet)
{
    struct Column {
        const char* field;
        ado::DataTypeEnum type;
        const char* spec;
    };
    const Column columns[] = {
        {"orddt", ado::adDBDate, "width=60;title=成交日期;align=CENTER"},
        {"d_cjsj", ado::adDBTimeStamp, "width=60;title=成交时间;align=CENTER"},
        {"vc_cjbh", ado::adVarWChar, "width=120;title=成交编号;align=left"},
    };
    std::vector<ado::FieldDef> fields;
    for (const Column& c : columns)
        fields.push_back(testfields::field(c.field, c.type));
    auto store = std::make_shared<ado::RowStore>(fields);
    for (int sn = 1; sn <= 3; ++sn) {
        store->beginRow();
        store->setVariant(0, QDate(2026, 12, 24));
        store->setVariant(1, QDateTime(QDate(2026, 12, 24), QTime(9, 30, sn * 11), Qt::UTC));
        store->setString(2, QStringLiteral("CBT20261224%1").arg(sn * 100007, 6, 10, QLatin1Char('0')));
        store->endRow();
    }
    for (const Column& c : columns)
        frame.SetColumnSpec(frame.FindColumn(QString::fromLatin1(c.field), true), QString::fromUtf8(c.spec));
    frame.OnRefresh.set([store, &dataSet](data::TDataSet*& loaded) {
        dataSet.SetRecordset(ado::Recordset::create(store));
        loaded = &dataSet;
    });
    frame.RefreshList();
    grid::TDBGridEh& grid = *frame.DBGridEh1;
    ASSERT_EQ(dataSet.RecordCount(), 3);
    EXPECT_EQ(grid.Columns().Items(2)->DisplayTextAt(1).size(), 17);
    const QFontMetrics metrics(grid.font(), &grid);
    for (int i = 0; i < grid.Columns().Count(); ++i) {
        const grid::TColumnEh* column = grid.Columns().Items(i);
        for (int recNo = 1; recNo <= 3; ++recNo) {
            const QString text = column->DisplayTextAt(recNo);
            EXPECT_GE(grid.columnWidth(i), metrics.horizontalAdvance(text) + 5) << text.toStdString();
        }
    }
}

} // namespace frametest
