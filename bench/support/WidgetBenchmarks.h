#pragma once
// The main() of a benchmark that builds widgets: freed memory kept, a QApplication (offscreen
// unless a platform is named), the runs the command line asks for, then the ratios.

#include "bench/support/RatioReporter.h"

#include <QApplication>
#include <QImage>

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

// An image to render widgets into, in a format a window's backing store paints them in: RGB32
// for an opaque window, premultiplied ARGB for one with alpha (this one, the dearer of the two).
// Plain ARGB makes Qt's painting convert every pixel and hand fills to its thread pool, a cost
// no window pays.
QImage windowImage(QSize size);

} // namespace benchsupport
