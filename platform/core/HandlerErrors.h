#pragma once
// Errors of event handlers go to the host's error report at the event loop. A handler called
// from inside the toolkit (a signal of an action, a menu entry, a tree, a combo box) must not
// unwind through the toolkit's code, so the error is caught at the handler and raised again
// from a posted call that the event loop delivers on its own.

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

// Raises the error again from the event loop's next turn.
inline void ReportAtEventLoop(std::exception_ptr error)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [error] { std::rethrow_exception(error); }, Qt::QueuedConnection);
}

template <typename Handler>
void RunReported(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        ReportAtEventLoop(std::current_exception());
    }
}
