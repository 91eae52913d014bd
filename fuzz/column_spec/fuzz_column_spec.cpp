// Arbitrary text as a column specification, a delimited list and a key field list. Nothing may
// escape; the column keeps a usable place and width, and no list item is empty.

#include "framework/Base_ListFrameSpec.h"
#include "platform/grid/ColumnEh.h"
#include "platform/grid/DBGridEh.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

grid::TDBGridEh& sharedGrid()
{
    static int argc = 1;
    static char name[] = "fuzz_column_spec";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QApplication> application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    static grid::TDBGridEh instance;
    return instance;
}

} // namespace

// The first text laid out loads the fonts, which keep their memory to the end: done before the
// fuzzing starts, so that the leak check sees only what an input does.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    framework_detail::ApplyColumnSpec(*sharedGrid().Columns().Add(), QStringLiteral("width=30;title=选择;checkbox=true"), 96);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    grid::TDBGridEh& view = sharedGrid();
    while (view.Columns().Count() < 3)
        view.Columns().Add();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    for (const QChar delimiter : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('|')}) {
        for (const QString& item : framework_detail::SplitDelimited(text, delimiter))
            check(!item.isEmpty());
    }
    for (const QString& field : framework_detail::SplitDelimited(framework_detail::NormaliseLookField(text), QLatin1Char(',')))
        check(!field.isEmpty());

    const int pixelsPerInch = size > 0 ? 48 + data[0] % 4 * 48 : 96;
    grid::TColumnEh& column = *view.Columns()[int(size % 3)];
    framework_detail::ApplyColumnSpec(column, text, pixelsPerInch);
    check(column.Width() >= 0);
    check(column.Index() >= 0 && column.Index() < view.Columns().Count());
    check(view.Columns().Count() == 3);
    return 0;
}
