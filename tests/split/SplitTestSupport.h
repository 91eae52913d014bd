#pragma once
// Driving the split dialog from the event loop: the steps run on the dialog once it is shown
// modally, and whatever they leave open is cancelled, so no test waits for a person.

#include "split/daVuviZarevovaEditForm.h"
#include "tests/support/TradeTestSupport.h"

#include "host/Vncombobook.h"
#include "host/Vncomboboxvalue.h"

#include <QApplication>
#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace splittest {

// Its pending steps go with it, so a dialog that never came cannot act on a later test.
class DialogDriver : public QObject {
public:
    // Runs `steps` on the split dialog that is modal when the event loop next runs.
    void next(std::function<void(TDataSeperateEditForm&)> steps)
    {
        shown = false;
        QTimer::singleShot(0, this, [this, steps = std::move(steps)] {
            QPointer dialog = qobject_cast<TDataSeperateEditForm*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            QApplication::setActiveWindow(dialog);
            steps(*dialog);
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
    }

    bool shown = false;
};

// Chooses the entry at `target` with the arrow keys, as a user does (the change event runs).
inline void chooseIndex(QComboBox* combo, int target)
{
    ASSERT_GE(target, 0);
    combo->setFocus();
    for (int steps = combo->count(); steps > 0 && combo->currentIndex() != target; --steps)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(combo->currentIndex(), target);
}

inline void chooseValue(TvnComboBoxValue* combo, const QString& value)
{
    chooseIndex(combo, combo->Values().IndexOf(value));
}

inline void chooseAccountSet(TvnComboBook* combo, const QString& code)
{
    chooseIndex(combo, int(combo->Codes().indexOf(code)));
}

// "value text" of every entry, as offered.
inline QStringList entries(TvnComboBoxValue* combo)
{
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->Values().Get(i) + QLatin1Char(' ') + combo->itemText(i);
    return offered;
}

// Sets an account set's "JYQS_SFHSTZLX" (null: the account set has none).
inline void setInvestTypeRule(backend::SqliteDb& db, int fundId, const QVariant& value)
{
    backend::Statement drop(db, "DELETE FROM account_param WHERE l_ztbh = ?1 AND vc_csdm = 'JYQS_SFHSTZLX'");
    drop.bind(1, fundId).run();
    if (value.isNull())
        return;
    backend::Statement add(db, "INSERT INTO account_param (l_ztbh, vc_csdm, vc_csz) VALUES (?1, 'JYQS_SFHSTZLX', ?2)");
    add.bind(1, fundId).bind(2, value.toString()).run();
}

// Adds an entry to the host's dictionary "投资类型".
inline void addInvestType(backend::SqliteDb& db, const QString& code, const QString& text)
{
    backend::Statement add(db,
        "INSERT INTO dictionary_item (vc_dict, l_order, vc_code, vc_name) "
        "SELECT '投资类型', COALESCE(MAX(l_order), 0) + 1, ?1, ?2 FROM dictionary_item WHERE vc_dict = '投资类型'");
    add.bind(1, code).bind(2, text).run();
}

// A user with the split right who owns no account set; log it on with its code.
inline constexpr int UserWithoutAccountSets = 4;
inline const QString UserWithoutAccountSetsCode = QStringLiteral("zhaolei");
inline void addUserWithoutAccountSets(backend::SqliteDb& db)
{
    db.exec("INSERT INTO app_user (l_id, vc_code, vc_name) VALUES (4, 'zhaolei', '赵磊')");
    db.exec("INSERT INTO user_form_right (l_user, vc_form, l_rights) VALUES (4, 'DataSeperateForm', 1)");
}

} // namespace splittest
