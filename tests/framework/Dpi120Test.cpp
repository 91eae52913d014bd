// The frame on a screen of 120 dots per inch: rows scale from 96, column widths with the
// letters of the grid font there, and the columns show what they hold.

#include "framework/Base_ListFrame.h"
#include "tests/framework/ColumnContents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// An offscreen screen of 120 dpi without scaling, made before the application starts.
class Screen120Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString config = dir.filePath("screen.json");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"screens":[{"name":"S","x":0,"y":0,"width":1024,"height":768,"logicalDpi":120,"logicalBaseDpi":120,"dpr":1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }

private:
    QTemporaryDir dir;
    int argc = 1;
    char name[16] = "test_dpi120";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new Screen120Environment);

TEST(Screen120, RowsAndColumnWidthsScaleFrom96DotsPerInch)
{
    TBaseListFrame frame;
    ASSERT_EQ(frame.PixelsPerInch(), 120);
    EXPECT_EQ(frame.DBGridEh1->RowHeight(), 22);

    // The letters of a 9-point font are a quarter wider than at 96 dpi: so are the columns.
    const double scale = frame.ColumnWidthScale();
    EXPECT_GT(scale, 1.1);
    struct Case {
        const char* spec;
        int width;
    };
    for (const Case& c : {Case{"Width=60", int(60 * scale)}, Case{"Width=abc", int(64 * scale)},
             Case{"Width=30", int(30 * scale)}, Case{"", 64}}) {
        grid::TColumnEh* column = frame.FindColumn(c.spec, true);
        frame.SetColumnSpec(column, c.spec);
        EXPECT_EQ(column->Width(), c.width) << c.spec;
    }
    frame.SetMultiSelect(true);
    EXPECT_EQ(frame.FindColumn("_Select", false)->Width(), int(30 * scale));
}

TEST(Screen120, DatesDateTimesAndTradeNumbersShowWhole)
{
    data::TADODataSet dataSet;
    TBaseListFrame frame;
    frame.resize(800, 300);
    frame.show();
    frametest::expectColumnsShowWhatTheyHold(frame, dataSet);
}

} // namespace
