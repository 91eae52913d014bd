#pragma once
// The account-set message: another window of the host tells a module's form to switch its
// account set. First parameter 9999 selects the account set whose code is the second parameter.

#include "host/HostExport.h"

#include <QEvent>
#include <QtGlobal>

class QObject;

class TAccountSetMessage : public QEvent {
public:
    static constexpr QEvent::Type MessageType = QEvent::Type(QEvent::User + 1594);
    static constexpr qint64 SelectAccountSet = 9999;

    TAccountSetMessage(qint64 wParam, qint64 lParam)
        : QEvent(MessageType)
        , m_wParam(wParam)
        , m_lParam(lParam)
    {
    }
    qint64 WParam() const { return m_wParam; }
    qint64 LParam() const { return m_lParam; }

private:
    qint64 m_wParam;
    qint64 m_lParam;
};

// Posts the message to the form (it arrives through the form's event(); nothing when form is null).
RADIREV_EXPORT void PostAccountSetMessage(QObject* form, qint64 wParam, qint64 lParam);
