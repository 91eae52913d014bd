/*
 * Fills and checks the dialog in which the user picks account set, investment type and position
 * class, and hands the choices to the caller of ShowSplitDialog. The constructor binds the
 * controls, connects the handlers and then runs FormCreate, which loads the investment types and
 * adjusts them to the account set's parameter. A change of type refills the position classes
 * through cb_tzlxChange. BBtnOKClick accepts the dialog once the required choices are made, and
 * only then does ShowSplitDialog read the controls.
 */
#include "split/daVuviZarevovaEditForm.h"

#include "ui_daVuviZarevovaEditForm.h"

#include "services/vnPubUtils.h"
#include "services/vnSysParam.h"

#include "host/Vncombobook.h"
#include "host/Vncomboboxvalue.h"
#include "host/Vnwinutils.h"

namespace {

const QString InvestmentTypes = QStringLiteral("投资类型");
// Must stay equal to the value of TradingLiability below, since cb_tzlxChange compares the chosen
// value with it.
const QString LiabilityType = QStringLiteral("5");

// The text is UTF-8 and the value Latin-1, as add converts them.
struct Entry {
    const char* text;
    const char* value;
};

const Entry TradingAsset{"交易性金融资产", "0"};
const Entry TradingLiability{"交易性金融负债", "5"};
const Entry OwnAssets{"自有资产", "0"};
const Entry OutrightRepoCollateral{"买断式回购标的券", "103"};
const Entry BondLendingCollateral{"债券借贷标的券", "203"};

void add(TvnComboBoxValue* combo, const Entry& entry)
{
    combo->AddItemValue(QString::fromUtf8(entry.text), QString::fromLatin1(entry.value));
}

} // namespace

TDataSeperateEditForm::TDataSeperateEditForm(QWidget* parent)
    : TBaseDialogForm(LayoutOnly{}, parent)
    , ui(std::make_unique<Ui::TDataSeperateEditForm>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("DataSeperateEditForm"));
    cb_zt = ui->cb_zt;
    cb_tzlx = ui->cb_tzlx;
    cbCcfl = ui->cbCcfl;
    cb_tzlx->SetStyle(TComboBoxStyle::csDropDownList);
    cbCcfl->SetStyle(TComboBoxStyle::csDropDownList);

    connect(cb_tzlx, &TvnComboBoxValue::OnChange, this, &TDataSeperateEditForm::cb_tzlxChange);
    connect(BBtnOK, &QPushButton::clicked, this, &TDataSeperateEditForm::BBtnOKClick);
    // Runs last, because it fills the combo boxes through the pointers set above.
    FormCreate();
}

TDataSeperateEditForm::~TDataSeperateEditForm() = default;

void TDataSeperateEditForm::FormCreate()
{
    TBaseDialogForm::FormCreate();
    // The dictionary goes in first: offerInvestmentTypes may keep, extend or replace its entries.
    LoadDictionary(InvestmentTypes, cb_tzlx->Values(), cb_tzlx->Items());
    offerInvestmentTypes();
    // Nothing is preselected, so the check in BBtnOKClick makes the user choose a type
    // deliberately.
    cb_tzlx->setItemIndex(-1);
}

void TDataSeperateEditForm::offerInvestmentTypes()
{
    // Without an account set (a user who owns none) there is no parameter to read: the types
    // stay as the dictionary gave them, the dialog opens all the same and asks for an account
    // set on OK.
    bool isCode = false;
    const int fundId = cb_zt->Code().toInt(&isCode);
    if (!isCode)
        return;
    // Rule "2", also the default, replaces the dictionary's types by the two trading types. Rule
    // "1" keeps them and adds the liability type, and any other value leaves them as loaded.
    const QString rule = GetAccountSysParam(fundId, QStringLiteral("JYQS_SFHSTZLX"), QStringLiteral("2"));
    if (rule == QLatin1String("2")) {
        cb_tzlx->ClearItemValues();
        add(cb_tzlx, TradingAsset);
        add(cb_tzlx, TradingLiability);
    } else if (rule == QLatin1String("1")) {
        add(cb_tzlx, TradingLiability);
    }
}

void TDataSeperateEditForm::cb_tzlxChange()
{
    // Emptied first, or the classes of the previously chosen type would remain in the list.
    cbCcfl->ClearItemValues();
    if (cb_tzlx->Value() == LiabilityType) {
        add(cbCcfl, OutrightRepoCollateral);
        add(cbCcfl, BondLendingCollateral);
    } else {
        add(cbCcfl, OwnAssets);
    }
    cbCcfl->setItemIndex(0);
}

void TDataSeperateEditForm::BBtnOKClick()
{
    // The account set is checked before the type; each failed check moves the focus to its control
    // and keeps the dialog open.
    if (cb_zt->Code().isEmpty()) {
        vnMsgBox(QStringLiteral("请选择账套"), QStringLiteral("提示"), MB_ICONINFORMATION);
        cb_zt->setFocus();
        return;
    }
    if (cb_tzlx->Value().isEmpty()) {
        vnMsgBox(QStringLiteral("请选择投资类型"), QStringLiteral("提示"), MB_ICONINFORMATION);
        cb_tzlx->setFocus();
        return;
    }
    accept();
}

bool ShowSplitDialog(QString& fundId, int& investType, QString& positionClass, int tradeCount)
{
    TDataSeperateEditForm dialog;
    dialog.LabelTitle->setText(QStringLiteral("数据拆分"));
    // The clerk sees what the split will touch before choosing; the relation it maintains
    // (维护委托交易与投资类型关系) stays in the description's tooltip.
    dialog.LabelDesc->setText(QStringLiteral("将拆分 %1 笔成交").arg(tradeCount));
    dialog.LabelDesc->setToolTip(QStringLiteral("维护委托交易与投资类型关系"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString typeCode = dialog.cb_tzlx->Value();
    bool whole = false;
    // Converted before the first output is assigned, so that the exception below leaves all of the
    // caller's arguments unchanged.
    const int type = typeCode.toInt(&whole);
    if (!whole)
        throw EConvertError(QStringLiteral("投资类型代码“%1”不是整数").arg(typeCode));
    fundId = dialog.cb_zt->Code();
    investType = type;
    positionClass = dialog.cbCcfl->Value();
    return true;
}
