#pragma once
// The main of a workbook benchmark: the workbook written once into a temporary folder, the runs
// over it, then the ratios of those runs.

#include "bench/support/RatioReporter.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace benchsupport {

// `path` is where the benchmarks find the workbook, set before they run.
inline int runOverWorkbook(int argc, char** argv, QString& path, const QString& fileName,
    const std::function<void(const QString&)>& write, const std::function<void(RatioReporter&)>& checks)
{
    keepFreedMemory();
    QTemporaryDir dir;
    path = dir.filePath(fileName);
    write(path);

    benchmark::Initialize(&argc, argv);
    return runAndCheckRatios(checks);
}

} // namespace benchsupport
