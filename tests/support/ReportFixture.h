#pragma once
// A trade list as the reports see it: a frame widget holding a TDBGridEh over a TADODataSet, on
// screen (offscreen platform), with a selection check-box column, a coded column with pick
// texts, Chinese texts, two amounts with the list's display format, a date-time column, a hidden
// column and a column moved in front of another. And readers of the written workbooks that are
// not ours: openpyxl and xlrd through /usr/bin/python3, FreeXL in process.

#include "platform/ado/RowStore.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "tests/support/FieldDefs.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <freexl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace reportstest {

struct Trade {
    int sn;
    const char* tzlx;
    const char* isin;
    const char16_t* jyds;
    const char* sl; // decimal text, nullptr for null
    const char* cjje;
    QDateTime cjsj; // invalid for null
};

inline QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

inline const std::vector<Trade>& trades()
{
    static const std::vector<Trade> rows = {
        {1, "0", "IB240001", u"国泰君安证券", "1234.50", "1000000.00", at(2024, 3, 1, 9, 30)},
        {2, "5", "IB240002", u"招商银行", "-0.50", "12.34", at(2024, 3, 1)},
        {3, "9", "SH600000", u"", "0.00", nullptr, QDateTime()},
        {4, "0", "IB240004", u"中信证券", "2500000.99", "0.01", at(2024, 3, 2, 14, 5, 9)},
        {5, "5", "IB240005", u"兴业银行", "3.00", "-1234567.89", at(2023, 12, 29, 23, 59, 59)},
    };
    return rows;
}

using testfields::field;

// Long enough, and varied enough, that the shared strings of a big sheet run over many records.
inline QString counterparty(int sn)
{
    return QStringLiteral("对手方%1号（银行间市场本币交易成员）").arg(sn % 700);
}

// The trade rows, or `count` generated ones when count >= 0 (sn 1..count, amounts sn * 1.5).
inline ado::RecordsetPtr tradeRecordset(int count = -1)
{
    auto rows = std::make_shared<ado::RowStore>(std::vector<ado::FieldDef>{
        field("sn", ado::adInteger), field("l_tzlx", ado::adVarWChar), field("vc_isin", ado::adVarWChar),
        field("vc_jyds", ado::adVarWChar), field("en_sl", ado::adNumeric, 18, 2),
        field("cjje", ado::adNumeric, 18, 2), field("d_cjsj", ado::adDBTimeStamp), field("vc_bz", ado::adVarWChar)});
    auto decimal = [](const char* text) { return *ado::Decimal::parse(QStringView(QString::fromLatin1(text))); };
    if (count < 0) {
        for (const Trade& t : trades()) {
            rows->beginRow();
            rows->setInteger(0, t.sn);
            rows->setString(1, QString::fromLatin1(t.tzlx));
            rows->setString(2, QString::fromLatin1(t.isin));
            rows->setString(3, QString::fromUtf16(t.jyds));
            t.sl ? rows->setDecimal(4, decimal(t.sl)) : rows->setNull(4);
            t.cjje ? rows->setDecimal(5, decimal(t.cjje)) : rows->setNull(5);
            t.cjsj.isValid() ? rows->setVariant(6, t.cjsj) : rows->setNull(6);
            rows->setString(7, QStringLiteral("隐藏"));
            rows->endRow();
        }
    } else {
        rows->reserve(count);
        for (int sn = 1; sn <= count; ++sn) {
            rows->beginRow();
            rows->setInteger(0, sn);
            rows->setString(1, sn % 2 ? QStringLiteral("5") : QStringLiteral("0"));
            rows->setString(2, QStringLiteral("IB%1").arg(sn, 6, 10, QLatin1Char('0')));
            rows->setString(3, counterparty(sn));
            rows->setDecimal(4, ado::Decimal(std::int64_t(sn) * 150, 2));
            rows->setDecimal(5, ado::Decimal(std::int64_t(sn) * 100001, 2));
            rows->setVariant(6, at(2024, 1, 1).addSecs(sn * 61));
            rows->setString(7, QString());
            rows->endRow();
        }
    }
    return ado::Recordset::create(rows);
}

// A dataset whose reads fail once `failAfter` values have been read: a failure in the middle
// of writing a workbook.
class FailingDataSet : public data::TADODataSet {
public:
    QVariant FieldValueAt(int recNo, int fieldIndex) const override
    {
        if (failAfter >= 0 && reads++ >= failAfter)
            throw data::EDatabaseError(QStringLiteral("读取第%1行失败").arg(recNo));
        return TADODataSet::FieldValueAt(recNo, fieldIndex);
    }
    int failAfter = -1;
    mutable int reads = 0;
};

// The frame: a widget with the grid inside, as the main form hands it to the report actions.
class ReportFrame {
public:
    explicit ReportFrame(int count = -1)
    {
        frame.setWindowTitle(QStringLiteral("现券买卖"));
        auto* layout = new QVBoxLayout(&frame);
        grid = new grid::TDBGridEh(&frame);
        layout->addWidget(grid);
        source.SetDataSet(&dataSet);
        dataSet.SetRecordset(tradeRecordset(count));
        dataSet.FieldByName(QStringLiteral("en_sl"))->SetDisplayFormat(QStringLiteral("####,0.00"));
        dataSet.FieldByName(QStringLiteral("cjje"))->SetDisplayFormat(QStringLiteral("####,0.00"));
        grid->SetDataSource(&source);
        add("_Select", QString(), 30)->SetCheckboxes(true);
        grid::TColumnEh* tzlx = add("l_tzlx", QStringLiteral("投资类型"), 100);
        tzlx->KeyList().Assign({QStringLiteral("0"), QStringLiteral("5")});
        tzlx->PickList().Assign({QStringLiteral("交易性金融资产"), QStringLiteral("交易性金融负债")});
        add("vc_isin", QStringLiteral("市场代码"), 80);
        add("vc_jyds", QStringLiteral("交易对手"), 70);
        add("en_sl", QStringLiteral("数量"), 80)->SetAlignment(Qt::AlignRight);
        add("cjje", QStringLiteral("成交金额"), 120)->SetAlignment(Qt::AlignRight);
        add("d_cjsj", QStringLiteral("成交时间"), 60)->SetAlignment(Qt::AlignHCenter);
        add("vc_bz", QStringLiteral("备注"), 80)->SetVisible(false);
        grid->Columns().Move(5, 4); // 成交金额 before 数量
        frame.resize(700, 300);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    grid::TColumnEh* add(const char* field, const QString& title, int width)
    {
        grid::TColumnEh* column = grid->Columns().Add();
        column->SetFieldName(QString::fromLatin1(field));
        if (!title.isEmpty())
            column->Title()->SetCaption(title);
        column->SetWidth(width);
        return column;
    }

    // The titles of the visible data columns, in grid order.
    static QStringList titles()
    {
        return {QStringLiteral("投资类型"), QStringLiteral("市场代码"), QStringLiteral("交易对手"), QStringLiteral("成交金额"),
            QStringLiteral("数量"), QStringLiteral("成交时间")};
    }

    QWidget frame;
    grid::TDBGridEh* grid = nullptr;
    FailingDataSet dataSet;
    data::TDataSource source;
};

// One cell as an independent reader saw it.
struct ReadCell {
    QString kind; // "s", "n", "d", "e"
    QJsonValue value;
    QString format;
};

struct ReadSheet {
    std::vector<std::vector<ReadCell>> rows;
    QJsonArray widths;
    QString error;
};

inline ReadSheet readWithPython(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READ_WORKBOOK_SCRIPT), path});
    ReadSheet sheet;
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        sheet.error = QString::fromUtf8(process.readAllStandardError());
        return sheet;
    }
    const QJsonObject doc = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    for (const QJsonValue& row : doc.value(QStringLiteral("rows")).toArray()) {
        std::vector<ReadCell> cells;
        for (const QJsonValue& cell : row.toArray()) {
            const QJsonArray c = cell.toArray();
            cells.push_back({c[0].toString(), c[1], c[2].toString()});
        }
        sheet.rows.push_back(std::move(cells));
    }
    sheet.widths = doc.value(QStringLiteral("widths")).toArray();
    return sheet;
}

// FreeXL's view of an .xls sheet: kinds "s", "n", "d" (date), "dt" (date-time), "e".
struct FreeXlCell {
    QString kind;
    QString text;
    double number = 0;
};

struct FreeXlSheet {
    int status = FREEXL_OK;
    unsigned rows = 0;
    unsigned short columns = 0;
    std::function<FreeXlCell(unsigned, unsigned short)> cell;
    std::shared_ptr<const void> handle;
};

inline FreeXlSheet readWithFreeXl(const QString& path)
{
    FreeXlSheet sheet;
    const void* handle = nullptr;
    sheet.status = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (sheet.status != FREEXL_OK)
        return sheet;
    sheet.handle = std::shared_ptr<const void>(handle, [](const void* h) { freexl_close(h); });
    if ((sheet.status = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK)
        return sheet;
    if ((sheet.status = freexl_worksheet_dimensions(handle, &sheet.rows, &sheet.columns)) != FREEXL_OK)
        return sheet;
    sheet.cell = [handle](unsigned row, unsigned short column) {
        FreeXL_CellValue value;
        FreeXlCell out;
        if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK)
            return FreeXlCell{QStringLiteral("error"), {}, 0};
        switch (value.type) {
        case FREEXL_CELL_INT:
            return FreeXlCell{QStringLiteral("n"), {}, double(value.value.int_value)};
        case FREEXL_CELL_DOUBLE:
            return FreeXlCell{QStringLiteral("n"), {}, value.value.double_value};
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return FreeXlCell{QStringLiteral("s"), QString::fromUtf8(value.value.text_value), 0};
        case FREEXL_CELL_DATE:
            return FreeXlCell{QStringLiteral("d"), QString::fromUtf8(value.value.text_value), 0};
        case FREEXL_CELL_DATETIME:
            return FreeXlCell{QStringLiteral("dt"), QString::fromUtf8(value.value.text_value), 0};
        default:
            return FreeXlCell{QStringLiteral("e"), {}, 0};
        }
    };
    return sheet;
}

} // namespace reportstest
