/*
 * Shows the trades that can be split in a list with ticks, and a status bar with the current row
 * and the number of ticked trades. The constructor hangs QueryTrades and SplitTrades into the base
 * frame's refresh and add events, so the base decides when they run. QueryTrades gets its request
 * text from the callback given with SetGetParam, checks the host's answer and loads it into
 * ADODataSet1. Scrolling and tick changes then update the two panels. Columns are created once,
 * with pick lists that show texts in place of codes.
 */
#include "split/daVuviZarevovaFrame.h"

#include "services/vnPubUtils.h"

#include "host/DllInterface.h"
#include "host/Vnobjutils.h"
#include "host/Vnwinutils.h"

#include "platform/data/DataSet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStatusBar>

namespace {

// The host method that QueryTrades calls; checkTradeRows also names it in its error texts.
const QString ListMethod = QStringLiteral("bank_DataSeperate_List");
const QString AmountFormat = QStringLiteral("####,0.00");

// Fields the frame reads by name: the row key and the two formatted amounts.
const char* const RequiredFields[] = {"sn", "en_sl", "cjje"};

// field is the name of the dataset field, spec the "key=value" settings handed to SetColumnSpec.
struct ColumnSetup {
    const char* field;
    const char* spec;
};

const ColumnSetup Columns[] = {
    {"l_ztbh", "width=200;title=账套名称;align=left"},
    {"l_tzlx", "width=100;title=投资类型;align=left"},
    {"l_ccfl", "width=100;title=持仓分类;align=left"},
    {"vc_jylb", "width=80;title=交易类别;align=left"},
    {"l_sclb", "width=80;title=市场类别;align=left"},
    {"vc_isin", "width=60;title=市场代码;align=left"},
    {"d_cjsj", "width=60;title=成交时间;align=CENTER"},
    {"orddt", "width=60;title=成交日期;align=CENTER"},
    {"clrdt", "width=60;title=结算日期;align=CENTER"},
    {"vc_cjbh", "width=120;title=成交编号;align=left"},
    {"en_sl", "width=80;title=数量;align=RIGHT"},
    {"cjje", "width=120;title=成交金额;align=RIGHT"},
    {"vc_jyds", "width=70;title=交易对手;align=left"},
    {"vc_bz", "width=80;title=备注;align=left"},
};

// Key and text are paired by their position in the two lists, so both must grow together.
void addPick(grid::TColumnEh* column, const QString& key, const QString& text)
{
    column->KeyList().Add(key);
    column->PickList().Add(text);
}

// Checked before the dataset takes the rows, so that a bad answer leaves the last good list.
void checkTradeRows(const ado::RecordsetPtr& rows)
{
    // XmlToRecordSet can leave the pointer empty; without this check the field loop would
    // dereference null.
    if (!rows)
        throw data::EDatabaseError(QStringLiteral("%1 的结果不是记录集").arg(ListMethod));
    for (const char* field : RequiredFields) {
        if (rows->fieldIndex(QString::fromLatin1(field)) < 0)
            throw data::EDatabaseError(QStringLiteral("%1 的结果没有字段 %2").arg(ListMethod, QLatin1String(field)));
    }
}

} // namespace

TDataSeperateListFrame::TDataSeperateListFrame(QWidget* owner)
    : TBaseListFrame(owner)
    , ADODataSet1(new data::TADODataSet(this))
    , sbar(new QStatusBar(this))
    , m_statusPanel(new QLabel(sbar))
    , m_selectionPanel(new QLabel(sbar))
{
    ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
    // Keeps the position panel in step with every move of the current row.
    ADODataSet1->AfterScroll.set([this](data::TDataSet* dataSet) { ADODataSet1AfterScroll(dataSet); });

    sbar->setObjectName(QStringLiteral("sbar"));
    sbar->setSizeGripEnabled(false);
    sbar->setFixedHeight(19);
    m_statusPanel->setObjectName(QStringLiteral("sbarPanel0"));
    m_selectionPanel->setObjectName(QStringLiteral("sbarPanel1"));
    sbar->addWidget(m_statusPanel);
    // The panels are cut at the frame's edge, never widen it.
    m_selectionPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The stretch factor gives this panel the width that the position panel leaves free.
    sbar->addWidget(m_selectionPanel, 1);
    // The bar becomes visible at the bottom of the frame's layout only if that layout is a box
    // layout; with another kind it is not added to it.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addWidget(sbar);

    // The base frame's add action serves as the split command here; its handler is set with
    // OnAddNode below.
    acAdd->setText(QStringLiteral("拆分"));
    acAdd->setToolTip(acAdd->text());
    for (TListAction* hidden : {acEdit, acDel, acFind})
        hidden->setVisible(false);

    // The row key, one of the fields that checkTradeRows demands in every answer.
    SetLookField(QStringLiteral("sn"));
    OnRefresh.set([this](data::TDataSet*& dataSet) { QueryTrades(dataSet); });
    OnAddNode.set([this](QVariant& nodeId) { return SplitTrades(nodeId); });
    SetSortEnabled(true);
    SetMultiSelect(true);
    createColumns();
    // A changed tick refreshes both panels, the position as well as the selection count.
    connect(this, &TBaseListFrame::SelectListChanged, this, [this] {
        ADODataSet1AfterScroll(dsData->DataSet());
        showSelection();
    });
}

void TDataSeperateListFrame::createColumns()
{
    for (const ColumnSetup& setup : Columns) {
        grid::TColumnEh* column = FindColumn(QString::fromLatin1(setup.field), true);
        SetColumnSpec(column, QString::fromUtf8(setup.spec));
    }
    grid::TColumnEh* accountSet = FindColumn(QStringLiteral("l_ztbh"), false);
    // The explicit true asks for codes in front of the names: key "12" with name "X" is listed as
    // "12_X".
    LoadDictionary(QStringLiteral("用户账套"), accountSet->KeyList(), accountSet->PickList(), true);

    // Types the dictionary may lack; its own entries come first and win.
    grid::TColumnEh* investType = FindColumn(QStringLiteral("l_tzlx"), false);
    LoadDictionary(QStringLiteral("投资类型"), investType->KeyList(), investType->PickList());
    addPick(investType, QStringLiteral("0"), QStringLiteral("交易性金融资产"));
    addPick(investType, QStringLiteral("5"), QStringLiteral("交易性金融负债"));

    // No dictionary is loaded for this column. The codes are the ones that the split dialog offers
    // as position classes, so a new class has to be added in both places.
    grid::TColumnEh* positionClass = FindColumn(QStringLiteral("l_ccfl"), false);
    addPick(positionClass, QStringLiteral("0"), QStringLiteral("自有资产"));
    addPick(positionClass, QStringLiteral("103"), QStringLiteral("买断式回购标的券"));
    addPick(positionClass, QStringLiteral("203"), QStringLiteral("债券借贷标的券"));

    grid::TColumnEh* market = FindColumn(QStringLiteral("l_sclb"), false);
    LoadDictionary(QStringLiteral("交易市场"), market->KeyList(), market->PickList());
}

QString TDataSeperateListFrame::StatusText() const
{
    return m_statusPanel->text();
}

QString TDataSeperateListFrame::SelectionText() const
{
    return m_selectionPanel->text();
}

void TDataSeperateListFrame::showSelection()
{
    // Without a selection list the count is 0.
    const int ticked = SelectList() ? SelectList()->Count() : 0;
    // Ticks survive filtering, so the total can exceed the ticked rows on show: with 5 ticked and
    // 3 of them shown, 2 are reported as hidden.
    const int hidden = ticked - ShownSelectCount();
    QString text = QStringLiteral("已选 %1 笔").arg(ticked);
    if (hidden > 0)
        text += QStringLiteral("（%1 笔被过滤隐藏）").arg(hidden);
    m_selectionPanel->setText(text);
}

void TDataSeperateListFrame::QueryTrades(data::TDataSet*& dataSet)
{
    QString param;
    // Without a callback, or when it declines, nothing is queried and dataSet keeps the value the
    // caller gave it.
    if (!m_getParam || !m_getParam(param))
        return;
    QVariant result;
    QString error;
    if (BussinessMethod(ListMethod, param, result, error) < 0) {
        // A failed call leaves ADODataSet1 untouched: the rows of the last good query stay, and
        // the same dataset is handed back below.
        vnMsgBox(error, QStringLiteral("获取数据错误"), MB_ICONERROR);
    } else {
        ado::RecordsetPtr rows;
        XmlToRecordSet(result, rows);
        // Throws on an unusable answer, before SetRecordset replaces the current rows.
        checkTradeRows(rows);
        ADODataSet1->SetRecordset(rows);
        // Set again after each load, on the fields that belong to the rows just taken;
        // checkTradeRows has made sure that both exist.
        ADODataSet1->FieldByName(QStringLiteral("en_sl"))->SetDisplayFormat(AmountFormat);
        ADODataSet1->FieldByName(QStringLiteral("cjje"))->SetDisplayFormat(AmountFormat);
    }
    dataSet = ADODataSet1;
}

// Also called directly on tick changes, with whatever dataset dsData holds, hence the test for
// null.
void TDataSeperateListFrame::ADODataSet1AfterScroll(data::TDataSet* dataSet)
{
    // An empty list says so: the last list's position would name rows that are not there.
    const bool rows = dataSet && !dataSet->IsEmpty();
    m_statusPanel->setText(QStringLiteral(" 当前第%1行/共%2行")
                               .arg(rows ? dataSet->RecNo() : 0)
                               .arg(rows ? dataSet->RecordCount() : 0));
}

// The integer argument is accepted for the sake of the signature and not used. The owner is passed
// on as the frame's parent.
TBaseListFrame* CreateTradeListFrame(QWidget* owner, int, const TGetParamFunc& getParam)
{
    auto* frame = new TDataSeperateListFrame(owner);
    // Several frames live on one owner: none claims a name.
    frame->setObjectName(QString());
    // Has to be set before the first refresh, as QueryTrades returns without rows while there is
    // no callback.
    frame->SetGetParam(getParam);
    return frame;
}
