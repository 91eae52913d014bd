#pragma once
// The host's modeless wait window, shown while a long operation runs on the UI thread.

#include "host/HostExport.h"

#include <QString>

// Shows the wait window with the message, or re-captions it when it is already shown; it is
// painted before the call returns, so it is visible while the caller keeps the thread busy.
RADIREV_EXPORT void ShowWaitForm(const QString& message);
// Removes the wait window; nothing happens when none is shown.
RADIREV_EXPORT void CloseWaitForm();

// Closes the wait window when the scope ends, whatever way it ends.
class WaitFormScope {
public:
    explicit WaitFormScope(const QString& message) { ShowWaitForm(message); }
    ~WaitFormScope() { CloseWaitForm(); }
    WaitFormScope(const WaitFormScope&) = delete;
    WaitFormScope& operator=(const WaitFormScope&) = delete;
};
