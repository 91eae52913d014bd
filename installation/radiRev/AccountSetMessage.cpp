/*
 * Queues an account-set message for a form without waiting for its handling; a null form gets
 * none.
 */
#include "host/AccountSetMessage.h"

#include <QCoreApplication>
#include <QObject>

void PostAccountSetMessage(QObject* form, qint64 wParam, qint64 lParam)
{
    if (form)
        QCoreApplication::postEvent(form, new TAccountSetMessage(wParam, lParam));
}
