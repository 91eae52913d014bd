#pragma once
// The host's modeless wait window, shown while a long operation runs on the UI thread.

#include "host/HostExport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QString>

#include <atomic>
#include <functional>

// Shows the wait window with the message, or re-captions it when it is already shown; it is
// painted before the call returns, so it is visible while the caller keeps the thread busy.
RADIREV_EXPORT void ShowWaitForm(const QString& message);
// Removes the wait window; nothing happens when none is shown.
RADIREV_EXPORT void CloseWaitForm();

// Runs `work` on a worker thread while the wait window, shown with its message (an empty one
// keeps the message already shown) and a "取消" button, keeps every window painted and the
// other windows closed to input. The button sets the flag that `work` is given; `work` decides
// when it stops. Returns once `work` has returned, with its exception if it threw one. A wait
// window that was shown before stays, without the button; one shown for the work is closed.
RADIREV_EXPORT void RunInWaitForm(const QString& message, const std::function<void(const std::atomic<bool>& cancel)>& work);

// Closes the wait window when the scope ends, whatever way it ends.
class WaitFormScope {
public:
    explicit WaitFormScope(const QString& message) { ShowWaitForm(message); }
    ~WaitFormScope() { CloseWaitForm(); }
    WaitFormScope(const WaitFormScope&) = delete;
    WaitFormScope& operator=(const WaitFormScope&) = delete;
};

// The hourglass for the scope, restored however the scope ends.
class WaitCursorScope {
public:
    WaitCursorScope() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursorScope() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};
