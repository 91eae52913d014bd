#pragma once
// TDataSeperateEditForm: asks for the account set, investment type and position class that a
// split assigns to every ticked trade. Which investment types it offers depends on the account
// set's parameter "JYQS_SFHSTZLX", read once when the dialog is made; the position classes
// follow the chosen investment type.

#include "framework/Base_DlgForm.h"
#include "platform/core/MessageError.h"

#include <QString>

#include <memory>

class TvnComboBook;
class TvnComboBoxValue;

namespace Ui {
class TDataSeperateEditForm;
}

// A text that had to be a whole number and is not one.
class EConvertError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

class TDataSeperateEditForm : public TBaseDialogForm {
    Q_OBJECT

public:
    explicit TDataSeperateEditForm(QWidget* parent = nullptr);
    ~TDataSeperateEditForm() override;

    TvnComboBook* cb_zt = nullptr;
    TvnComboBoxValue* cb_tzlx = nullptr;
    TvnComboBoxValue* cbCcfl = nullptr;

    // The base's create handler, then the offered investment types; none is selected.
    void FormCreate();
    // Offers the position classes of the chosen investment type and selects the first.
    void cb_tzlxChange();
    // Closes with the OK result once an account set and an investment type are chosen.
    void BBtnOKClick();

private:
    void offerInvestmentTypes();

    std::unique_ptr<Ui::TDataSeperateEditForm> ui;
};

// Shows the dialog modally, its header saying how many trades the split assigns, and, when the
// user confirms, hands back the choices (the arguments stay untouched otherwise). Throws
// EConvertError when the chosen investment type's code is not a whole number (only a host
// dictionary can offer one).
bool ShowSplitDialog(QString& fundId, int& investType, QString& positionClass, int tradeCount);
