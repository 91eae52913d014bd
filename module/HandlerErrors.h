#pragma once
// Errors of the module's event handlers go to the host's error report at the event loop. A
// handler called from inside the toolkit (a signal of a tree, a combo box or a button) must not
// unwind through the toolkit's code, so the error is caught at the handler and raised again
// from a posted call that the event loop delivers on its own.

#include <exception>

// Raises the error again from the event loop's next turn.
void ReportAtEventLoop(std::exception_ptr error);

template <typename Handler>
void RunReported(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        ReportAtEventLoop(std::current_exception());
    }
}
