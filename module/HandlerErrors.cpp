/*
 * Posts a queued call that rethrows the captured exception once the handler has returned.
 */
#include "module/HandlerErrors.h"

#include <QCoreApplication>
#include <QMetaObject>

void ReportAtEventLoop(std::exception_ptr error)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [error] { std::rethrow_exception(error); }, Qt::QueuedConnection);
}
