// The printout: pages painted by the renderer onto a recording device and into PDF files, and
// the library's print preview.

#include "host/DllInterface.h"
#include "host/zaZovudo.h"
#include "installation/radiRev/BusinessBackend.h"
#include "installation/zaZovudo/PrintPreview.h"
#include "installation/zaZovudo/PrintRenderer.h"
#include "installation/zaZovudo/ReportSettings.h"
#include "installation/zaZovudo/ReportTable.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ReportFixture.h"

#include <QLabel>
#include <QPaintEngine>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using namespace reportstest;

// Keeps the texts painted, in order; draws nothing.
class TextRecorder : public QPaintEngine {
public:
    // AllFeatures tells QPainter that the engine can do everything itself, so nothing is emulated
    // beforehand and text arrives in drawTextItem() as text instead of as outlines.
    TextRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // State changes, transformations included, are dropped, so rectangles count in the coordinates
    // in which they are passed.
    void updateState(const QPaintEngineState&) override { }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    void drawPath(const QPainterPath&) override { }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            right = std::max(right, rects[i].right());
    }
    void drawRects(const QRect* rects, int count) override
    {
        // QRect::right() is x + width - 1, one less than the edge; x + width gives the same edge
        // as the QRectF overload. A cell at x 10 with width 5 ends at 15.
        for (int i = 0; i < count; ++i)
            right = std::max(right, double(rects[i].x() + rects[i].width()));
    }
    void drawLines(const QLineF*, int) override { }
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
    // Only ever grows and is not reset between pages, so a test that measures it needs a fresh
    // RecordingPage.
    double right = 0; // right edge of the cells drawn
};

// A page of 1000 by 1500 pixels at 300 dots per inch (A6 less its margins).
class RecordingPage : public QPaintDevice {
public:
    // QPaintDevice declares this const but hands out a non-const engine, hence the mutable member.
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 1000;
        case PdmHeight:
            return 1500;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 300;
        // The millimetres follow from the pixels: 1000 / 300 * 25.4 is about 85, and 1500 / 300 *
        // 25.4 is 127.
        case PdmWidthMM:
            return 85;
        case PdmHeightMM:
            return 127;
        case PdmNumColors:
            return 0x7FFFFFFF;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt divides this metric by the same scale to get the pixel ratio, so this means 1.0;
        // falling through to 0 would give a ratio of 0.
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
    mutable TextRecorder engine;
};

// Counts the page objects in the raw bytes of a PDF file, so the objects must be stored
// uncompressed and with this spacing. Returns -1 if the file can't be opened, which matches no
// page count.
int pdfPages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    int pages = 0;
    // The search text has 11 characters, so mid(at + 11, 1) is the one after it. An "s" there
    // means "/Type /Pages", a node of the page tree and not a page.
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

// The page number text expected when the options set no pattern of their own; pageText(2, 5) is "第
// 2 页 / 共 5 页". The page counts from 1, while paintPage() counts from 0.
QString pageText(int page, int count)
{
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(count);
}

// The texts painted on every page of a layout for a page of that size at 300 dpi.
QList<QStringList> paintAll(reports::PrintRenderer& renderer, const QSizeF& size)
{
    // One device serves all pages. Its metrics stay at 1000 by 1500 whatever size is laid out;
    // layout() gets the size on its own and must run before pageCount() is asked.
    RecordingPage page;
    renderer.layout(size, 300);
    QList<QStringList> pages;
    for (int p = 0; p < renderer.pageCount(); ++p) {
        // Without this a page's list would also hold the texts of the pages before it.
        page.engine.texts.clear();
        QPainter painter(&page);
        renderer.paintPage(painter, p);
        painter.end();
        pages.append(page.engine.texts);
    }
    return pages;
}

TEST(PrintRendererTest, ColumnsFitThePaperShrinkingToAReadableMinimumThenContinueWithTheKeyColumns)
{
    struct Case {
        const char* name;
        // With a natural width of 2000 pixels, for example, 0.85 gives a page 1700 wide and 0.5
        // one of 1000.
        double share; // of the natural width
        bool shrunk;
        bool continued;
    };
    const Case cases[] = {
        {"wide paper: full size on one page across", 1.5, false, false},
        {"a little narrow: smaller type, one page across", 0.85, true, false},
        {"narrower: smallest type, text columns take more lines, one page across", 0.7, true, false},
        {"narrow paper: pages across that repeat the keys", 0.5, true, true},
    };
    ReportFrame view(100);
    view.grid->SetFrozenCols(3); // the check boxes, 投资类型 and 市场代码 identify a row
    const reports::ReportTable table(*view.grid);
    ASSERT_EQ(table.keyColumns(), 2);
    const QStringList titles = ReportFrame::titles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports::PrintOptions options;
        options.title = QStringLiteral("银行间交易");
        options.footText = QStringLiteral("制表：张三");
        reports::PrintRenderer renderer(table, options);
        // naturalWidth() is asked before any layout and for the same 300 dpi that paintAll() uses;
        // another resolution would make the shares meaningless.
        const double width = renderer.naturalWidth(300) * c.share;
        const QList<QStringList> pages = paintAll(renderer, QSizeF(width, 1500));
        EXPECT_EQ(renderer.rowPoints() < 9, c.shrunk) << renderer.rowPoints();
        EXPECT_GE(renderer.rowPoints(), reports::PrintRenderer::MinimumPoints);
        // A band is one set of columns that fits across the page; more than one means that the
        // rows continue on further pages across.
        EXPECT_EQ(renderer.bandCount() > 1, c.continued);
        // Pages divided by bands is the number of pages down. More than one is needed so that the
        // checks below also cover rows after a page break.
        ASSERT_GT(renderer.pageCount() / renderer.bandCount(), 1) << "the rows must need several pages";

        QMap<QString, int> codes; // 市场代码 over all pages
        for (int p = 0; p < renderer.pageCount(); ++p) {
            const QStringList& texts = pages[p];
            const QString joined = texts.join(QString()); // text runs split where the script changes
            // Exactly one: the title must be repeated on each page but not painted twice. It is a
            // single script, so it arrives as one text item.
            EXPECT_EQ(texts.count(QStringLiteral("银行间交易")), 1) << "page " << p;
            EXPECT_TRUE(joined.contains(pageText(p + 1, renderer.pageCount()))) << "page " << p;
            EXPECT_TRUE(joined.contains(QStringLiteral("制表：张三")));
            // An ellipsis would mean that a text was cut instead of wrapped.
            EXPECT_FALSE(joined.contains(u'…')) << "page " << p;
            const std::vector<int> columns = renderer.columnsOfPage(p);
            // At least one column has to follow the two keys, or a page would show nothing new.
            // The check also keeps begin() + 2 below within the vector.
            ASSERT_GT(columns.size(), 2u);
            EXPECT_EQ(std::vector<int>(columns.begin(), columns.begin() + 2), (std::vector<int>{0, 1})) << "page " << p;
            for (int column : columns)
                EXPECT_EQ(texts.count(titles[column]), 1) << "page " << p;
            for (const QString& text : texts)
                if (text.startsWith(QStringLiteral("IB")))
                    ++codes[text];
        }
        EXPECT_EQ(codes.size(), 100);
        // The code is a key column, so each band paints it once per row: with 2 bands every code
        // is seen twice. A row lost or repeated at a page break changes the count.
        for (auto it = codes.cbegin(); it != codes.cend(); ++it)
            EXPECT_EQ(it.value(), renderer.bandCount()) << it.key().toStdString();
    }
}

TEST(PrintRendererTest, FittedColumnsFillThePageWidth)
{
    ReportFrame view(10);
    const reports::ReportTable table(*view.grid);
    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit ? "fitted" : "as wide as they need");
        reports::PrintOptions options;
        options.fitColumns = fit;
        reports::PrintRenderer renderer(table, options);
        const double width = renderer.naturalWidth(300) * 1.5;
        // A new device for each case, because the recorder's right edge would otherwise keep the
        // larger value of an earlier one.
        RecordingPage page;
        renderer.layout(QSizeF(width, 1500), 300);
        QPainter painter(&page);
        renderer.paintPage(painter, 0);
        painter.end();
        // If the columns need 800 pixels, the page is 1200 wide: fitted cells end at 1200, the
        // others at 1200 / 1.5 = 800. The 2 pixels allow for rounding.
        EXPECT_NEAR(page.engine.right, fit ? width : width / 1.5, 2);
    }
}

TEST(PrintRendererTest, LongTextsWrapInsteadOfBeingCut)
{
    ReportFrame view(30);
    const reports::ReportTable table(*view.grid);
    reports::PrintRenderer renderer(table, {});
    // Narrow enough that every counterparty (18 characters) needs more than one line.
    const QList<QStringList> pages = paintAll(renderer, QSizeF(1000, 3000));
    QString all;
    // The '|' marks where one painted text ends and the next begins, so a name is found whole only
    // if it was painted in one piece.
    for (const QStringList& texts : pages)
        all += texts.join(u'|');
    for (int sn = 1; sn <= 30; ++sn) {
        const QString whole = counterparty(sn);
        EXPECT_FALSE(all.contains(whole)) << "unwrapped " << whole.toStdString();
        // Taking the marks out joins the lines of a cell again. The name must then be complete,
        // which shows that wrapping lost no characters and that the lines of a cell are painted
        // one after the other.
        QString unwrapped = all;
        unwrapped.remove(u'|');
        EXPECT_TRUE(unwrapped.contains(whole)) << whole.toStdString();
        // Searched with the marks still in place: a code such as IB000007 must stay on one line
        // even on this narrow page.
        EXPECT_TRUE(all.contains(QStringLiteral("IB%1").arg(sn, 6, 10, QLatin1Char('0'))));
    }
    EXPECT_FALSE(all.contains(u'…'));
}

TEST(PrintRendererTest, PdfHasThePagesOfTheLayoutAndAnEmptyListOnePageAcross)
{
    for (const int rows : {0, 5, 300}) {
        SCOPED_TRACE(testing::Message() << rows << " rows");
        ReportFrame view(rows);
        const reports::ReportTable table(*view.grid);
        reports::PrintRenderer renderer(table, {});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.pdf"));
        {
            // The writer lives in its own block so that it is destroyed, and the file finished,
            // before pdfPages() reads it.
            QPdfWriter pdf(file);
            pdf.setResolution(300);
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
            EXPECT_TRUE(renderer.print(pdf));
        }
        EXPECT_EQ(pdfPages(file), renderer.pageCount());
        // The number of bands depends on the column widths, so pages are compared per band. Up to
        // 5 rows, and also none, take one page down; with 3 bands, 300 rows must take more than 15
        // pages.
        if (rows <= 5)
            EXPECT_EQ(renderer.pageCount(), renderer.bandCount());
        else
            EXPECT_GT(renderer.pageCount(), 5 * renderer.bandCount());
    }
}

TEST(PrintRendererTest, ProgressSeesEveryPageAndCanStopTheRun)
{
    ReportFrame view(300);
    const reports::ReportTable table(*view.grid);
    reports::PrintRenderer renderer(table, {});
    QTemporaryDir dir;
    // No page has the number -1, so that run is never stopped; 2 makes the callback return false
    // after the second page.
    for (const int stopAt : {-1, 2}) {
        SCOPED_TRACE(stopAt < 0 ? "to the end" : "stopped");
        QPdfWriter pdf(dir.filePath(QStringLiteral("p%1.pdf").arg(stopAt)));
        pdf.setResolution(300);
        QList<int> seen;
        int total = 0;
        const bool done = renderer.print(pdf, 0, 0, [&](int printed, int count) {
            seen.append(printed);
            total = count;
            return printed != stopAt;
        });
        // A stopped run returns false and makes no further callback, so 2 is the last number seen.
        // The total passed is that of the whole layout in both runs.
        EXPECT_EQ(done, stopAt < 0);
        EXPECT_EQ(total, renderer.pageCount());
        EXPECT_EQ(seen.last(), stopAt < 0 ? total : stopAt);
    }
}

TEST(ReportSettingsTest, PageNumbersAndFootTextComeFromTheActionAndTheView)
{
    struct Case {
        QVariant pagesInfo;
        QString footControl;
        QString pattern;
        QString foot;
    };
    const QString standard = QStringLiteral("第 %1 页 / 共 %2 页");
    // Only a non-empty string replaces the standard pattern: a missing value, the number 3 and an
    // empty string all fall back to it. A foot control that isn't found gives an empty foot text,
    // not an error.
    const Case cases[] = {
        {QVariant(), QString(), standard, QString()},
        {QStringLiteral("Page %1 of %2"), QStringLiteral("lblFoot"), QStringLiteral("Page %1 of %2"), QStringLiteral("制表：张三")},
        {QVariant(3), QStringLiteral("sbar"), standard, QStringLiteral("当前第3行/共10行")},
        {QString(), QStringLiteral("missing"), standard, QString()},
    };
    QWidget view;
    auto* label = new QLabel(QStringLiteral("制表：张三"), &view);
    label->setObjectName(QStringLiteral("lblFoot"));
    auto* bar = new QStatusBar(&view);
    bar->setObjectName(QStringLiteral("sbar"));
    // The status bar has no text of its own here; the foot text has to come from the label inside
    // it.
    bar->addWidget(new QLabel(QStringLiteral("当前第3行/共10行")));
    for (const Case& c : cases) {
        // A new object for each case, so no property is left over from the one before.
        QObject action;
        action.setProperty(PagesInfoProperty, c.pagesInfo);
        action.setProperty(PageFootControlNameProperty, c.footControl);
        const reports::ReportSettings settings = reports::ReportSettings::read(&action, &view);
        EXPECT_EQ(settings.pagePattern, c.pattern);
        EXPECT_EQ(settings.footText, c.foot);
    }
}

class ReportPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder must be set before the lookup below, which loads the library from it.
        radiRev::SetLibraryFolder(QStringLiteral(REPORT_LIBRARY_FOLDER));
        // The cast is unchecked: ReportPrintFunc has to match the signature of the exported
        // function exactly, as the compiler can't notice a difference.
        print = reinterpret_cast<ReportPrintFunc>(GetLibProcAddress(QString::fromLatin1(zaZovudoDllName), ReportPrintName));
        ASSERT_NE(print, nullptr);
    }
    ReportPrintFunc print = nullptr;
    QObject action;
};

TEST_F(ReportPrintTest, PreviewTurnsPagesAndPrintsThemToTheChosenPrinter)
{
    ReportFrame view(120);
    action.setProperty(ShowTitleProperty, true);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    int previewPages = 0;
    int lastPage = 0;
    QString title;
    bool printed = false;
    // Set up before print() is called, because the preview is modal and print() doesn't return
    // until it is closed. The lambda runs meanwhile and leaves its findings in the variables
    // above.
    answerModal<reports::PrintPreviewDialog>(&action, [&](reports::PrintPreviewDialog* dialog) {
        title = dialog->windowTitle();
        previewPages = dialog->pageCount();
        auto* tools = dialog->findChild<QToolBar*>();
        // Clicks the real tool button instead of triggering the action, so the button must be
        // there and enabled.
        for (QAction* a : tools->actions())
            if (a->text() == QStringLiteral("末页"))
                QTest::mouseClick(tools->widgetForAction(a), Qt::LeftButton);
        lastPage = dialog->currentPage();
        dialog->findChild<QWidget*>(QStringLiteral("pageView"))->grab(); // paints the page shown
        // Sends the output to a file, so the test needs no printer; this has to happen before
        // printPages().
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(file);
        // A completed print closes the dialog itself, which is why no reject() follows as in the
        // other tests.
        printed = dialog->printPages();
    });
    QString error;
    EXPECT_TRUE(print(&action, &view.frame, &error)) << error.toStdString();
    EXPECT_EQ(title, QStringLiteral("打印预览"));
    EXPECT_GT(previewPages, 1);
    EXPECT_EQ(lastPage, previewPages);
    EXPECT_TRUE(printed) << "printing closes the preview";
    EXPECT_EQ(pdfPages(file), previewPages);
}

TEST_F(ReportPrintTest, AListWiderThanAPortraitPageIsPrintedAcrossThePaper)
{
    struct Case {
        const char* name;
        int points;
        QPageLayout::Orientation orientation;
    };
    // The columns grow with the font of the view, so the same list fits a portrait page at 9
    // points but not at 20.
    for (const Case& c : {Case{"usual type", 9, QPageLayout::Portrait}, Case{"large type", 20, QPageLayout::Landscape}}) {
        SCOPED_TRACE(c.name);
        ReportFrame view(10);
        QFont font = view.frame.font();
        font.setPointSize(c.points);
        view.frame.setFont(font);
        QPageLayout::Orientation shown = QPageLayout::Portrait;
        answerModal<reports::PrintPreviewDialog>(&action, [&](reports::PrintPreviewDialog* dialog) {
            shown = dialog->printer()->pageLayout().orientation();
            // Closing the preview without printing is no failure: print() still returns true.
            dialog->reject();
        });
        QString error;
        EXPECT_TRUE(print(&action, &view.frame, &error)) << error.toStdString();
        EXPECT_EQ(shown, c.orientation);
    }
}

TEST_F(ReportPrintTest, PrintingShowsProgressAndCanBeCancelled)
{
    ReportFrame view(3000);
    QTemporaryDir dir;
    // Starts as true so that the false expected at the end can only come from printPages().
    bool printed = true;
    QString progressTitle;
    answerModal<reports::PrintPreviewDialog>(&action, [&](reports::PrintPreviewDialog* dialog) {
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(dir.filePath(QStringLiteral("cancelled.pdf")));
        // Nested, because the progress dialog opens only while printPages() runs below, inside the
        // handler of the preview. It has to be prepared before that call.
        answerModal<QProgressDialog>(dialog, [&](QProgressDialog* progress) {
            progressTitle = progress->windowTitle();
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        });
        printed = dialog->printPages();
        EXPECT_TRUE(dialog->isVisible()) << "a cancelled print leaves the preview open";
        // After a cancelled print the preview is still open, so it must be closed here for print()
        // to return.
        dialog->reject();
    });
    QString error;
    EXPECT_TRUE(print(&action, &view.frame, &error)) << error.toStdString();
    EXPECT_EQ(progressTitle, QStringLiteral("打印"));
    EXPECT_FALSE(printed);
}

TEST_F(ReportPrintTest, FailureWhileReadingTheRowsIsReported)
{
    ReportFrame view;
    view.frame.hide(); // only the printout reads the failing rows
    view.dataSet.failAfter = 3;
    // Closes the preview should it open, so that print() can return.
    answerModal<reports::PrintPreviewDialog>(&action, [](reports::PrintPreviewDialog* dialog) { dialog->reject(); });
    QString error;
    EXPECT_FALSE(print(&action, &view.frame, &error));
    // Only the start of the message is compared, so the rest of its wording may change.
    EXPECT_TRUE(error.contains(QStringLiteral("读取第"))) << error.toStdString();
}

} // namespace
