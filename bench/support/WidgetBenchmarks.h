#pragma once
// The main() of a benchmark that builds widgets: freed memory kept, a QApplication (offscreen
// unless a platform is named), the runs the command line asks for, then the ratios.

#include "bench/support/RatioReporter.h"

#include <QApplication>

#include <functional>
#include <memory>

namespace benchsupport {

class WidgetBenchmarks {
public:
    // Made first in main(), before any widget or allocation worth measuring.
    WidgetBenchmarks(int& argc, char** argv);

    // Runs the benchmarks, then `checkRatios` over their times; the process's exit code.
    int run(const std::function<void(RatioReporter&)>& checkRatios);

private:
    std::unique_ptr<QApplication> m_app;
};

} // namespace benchsupport
