#pragma once
// The main of a workbook benchmark: the workbook written once into a temporary folder, the runs
// over it, then the ratios of those runs; and the import timed the same way for every kind.

#include "bench/support/Interleaved.h"
#include "bench/support/RatioReporter.h"
#include "installation/workbook/WorkbookReader.h"
#include "module/TradeImport.h"
#include "platform/ado/Recordset.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace benchsupport {

// `path` is where the benchmarks find the workbook, set before they run.
inline int runOverWorkbook(int argc, char** argv, QString& path, const QString& fileName,
    const std::function<void(const QString&)>& write, const std::function<void(RatioReporter&)>& checks)
{
    keepFreedMemory();
    QTemporaryDir dir;
    path = dir.filePath(fileName);
    write(path);

    // The repetitions of the import and of the reads it is held to run in random order, so that
    // other work on the machine weighs on all of them alike (the command line may say otherwise).
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    return runAndCheckRatios(checks);
}

// The whole import of the workbook at `path`, as the module runs it: the file read into rows of
// texts, the recordset, the items for the host and their parameter text. False, with the run
// marked failed, when the workbook did not give `rows` items.
inline bool importOnce(benchmark::State& state, const QString& path, int rows)
{
    const auto result = workbook::WorkbookReader::read(QStringLiteral("select * from [$A2:IU65535]"), path);
    if (!result.ok()) {
        state.SkipWithError(result.error.toStdString().c_str());
        return false;
    }
    const ado::RecordsetPtr recordset = ado::Recordset::create(result.rows);
    TImportItems items = ReadImportItems(*recordset);
    if (items.count != rows) {
        state.SkipWithError("not every trade became an item");
        return false;
    }
    benchmark::DoNotOptimize(ImportParamText(std::move(items.text)).size());
    return true;
}

// The import in each iteration.
inline void timeImport(benchmark::State& state, const QString& path, int rows)
{
    for (auto _ : state) {
        if (!importOnce(state, path, rows))
            break;
    }
}

// The import and the raw read it is held to, timed in turns (Interleaved.h).
inline void importInTurnsWith(benchmark::State& state, const QString& path, int rows, const std::function<void()>& rawRead)
{
    const auto import = [&] { importOnce(state, path, rows); };
    interleave(state, import, rawRead);
}

} // namespace benchsupport
