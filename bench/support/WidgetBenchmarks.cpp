/*
 * Prepares a process for widget benchmarks and hands their run to the shared ratio check.
 */
#include "bench/support/WidgetBenchmarks.h"

namespace benchsupport {

WidgetBenchmarks::WidgetBenchmarks(int& argc, char** argv)
{
    keepFreedMemory();
    // QApplication picks its platform while it is constructed, so the variable must be set before.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    m_app = std::make_unique<QApplication>(argc, argv);
    benchmark::Initialize(&argc, argv);
}

int WidgetBenchmarks::run(const std::function<void(RatioReporter&)>& checkRatios)
{
    return runAndCheckRatios(checkRatios);
}

QImage windowImage(QSize size)
{
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
}

} // namespace benchsupport
