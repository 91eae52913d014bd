// The printout: pages painted by the renderer onto a recording device and into PDF files, and
// the library's print preview.

#include "host/DllInterface.h"
#include "host/zaZovudo.h"
#include "installation/radiRev/BusinessBackend.h"
#include "installation/zaZovudo/PrintRenderer.h"
#include "installation/zaZovudo/ReportSettings.h"
#include "installation/zaZovudo/ReportTable.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ReportFixture.h"

#include <QLabel>
#include <QPaintEngine>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

using namespace reportstest;

// Keeps the texts painted, in order; draws nothing.
class TextRecorder : public QPaintEngine {
public:
    TextRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
};

// A page of 1000 by 1500 pixels at 300 dots per inch (A6 less its margins).
class RecordingPage : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 1000;
        case PdmHeight: return 1500;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 300;
        case PdmWidthMM: return 85;
        case PdmHeightMM: return 127;
        case PdmNumColors: return 0x7FFFFFFF;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
    mutable TextRecorder engine;
};

int pdfPages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

QString pageText(int page, int count)
{
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(count);
}

TEST(PrintRendererTest, EveryPageRepeatsTitleAndColumnTitlesAndCarriesItsNumber)
{
    struct Case {
        bool fit;
        int bands;               // pages across for one set of rows
        QList<QStringList> titlesOfBand;
    };
    const QStringList all = ReportFrame::titles();
    const Case cases[] = {
        {true, 1, {all}},
        {false, 2, {all.mid(0, 3), all.mid(3)}},
    };
    ReportFrame view(100);
    const reports::ReportTable table(*view.grid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fit ? "fitted" : "continued");
        reports::PrintOptions options;
        options.title = QStringLiteral("银行间交易");
        options.fitColumns = c.fit;
        options.footText = QStringLiteral("制表：张三");
        reports::PrintRenderer renderer(table, options);
        RecordingPage page;
        renderer.layout(page);
        const int pages = renderer.pageCount();
        ASSERT_EQ(pages % c.bands, 0);
        ASSERT_GT(pages / c.bands, 1) << "the rows must need several pages";
        QMap<QString, int> codes; // 市场代码 over all pages
        for (int p = 0; p < pages; ++p) {
            page.engine.texts.clear();
            QPainter painter(&page);
            renderer.paintPage(painter, p);
            painter.end();
            const QStringList& texts = page.engine.texts;
            EXPECT_EQ(texts.count(QStringLiteral("银行间交易")), 1) << "page " << p;
            // Text runs split where the script changes.
            const QString joined = texts.join(QString());
            EXPECT_TRUE(joined.contains(pageText(p + 1, pages))) << "page " << p;
            EXPECT_TRUE(joined.contains(QStringLiteral("制表：张三")));
            for (const QString& title : all)
                EXPECT_EQ(texts.count(title), c.titlesOfBand[p % c.bands].contains(title) ? 1 : 0) << "page " << p;
            for (const QString& text : texts)
                if (text.startsWith(QStringLiteral("IB")))
                    ++codes[text];
        }
        EXPECT_EQ(codes.size(), 100);
        for (auto it = codes.cbegin(); it != codes.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    }
}

TEST(PrintRendererTest, PdfHasThePagesOfTheLayoutAndAnEmptyListOnePage)
{
    struct Case {
        int rows;
        bool fit;
    };
    for (const Case& c : {Case {0, true}, Case {5, true}, Case {300, true}, Case {300, false}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows");
        ReportFrame view(c.rows);
        const reports::ReportTable table(*view.grid);
        reports::PrintOptions options;
        options.fitColumns = c.fit;
        reports::PrintRenderer renderer(table, options);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.pdf"));
        {
            QPdfWriter pdf(file);
            pdf.setResolution(300);
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
            renderer.print(pdf);
        }
        EXPECT_EQ(pdfPages(file), renderer.pageCount());
        if (c.rows <= 5)
            EXPECT_EQ(renderer.pageCount(), c.fit ? 1 : 2);
        else
            EXPECT_GT(renderer.pageCount(), c.fit ? 5 : 10);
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
    bar->addWidget(new QLabel(QStringLiteral("当前第3行/共10行")));
    for (const Case& c : cases) {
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
        radiRev::SetLibraryFolder(QStringLiteral(REPORT_LIBRARY_FOLDER));
        print = reinterpret_cast<ReportPrintFunc>(GetLibProcAddress(QString::fromLatin1(zaZovudoDllName), ReportPrintName));
        ASSERT_NE(print, nullptr);
    }
    ReportPrintFunc print = nullptr;
    QObject action;
};

TEST_F(ReportPrintTest, PreviewShowsTheListAndPrintsItToTheChosenPrinter)
{
    ReportFrame view(120);
    action.setProperty(ShowTitleProperty, true);
    action.setProperty(AutoFitColsWidthProperty, true);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    int previewPages = 0;
    QString title;
    answerModal<QPrintPreviewDialog>(&action, [&](QPrintPreviewDialog* dialog) {
        title = dialog->windowTitle();
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        previewPages = preview->pageCount();
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(file);
        preview->print();
        dialog->accept();
    });
    QString error;
    EXPECT_TRUE(print(&action, &view.frame, &error)) << error.toStdString();
    EXPECT_EQ(title, QStringLiteral("打印预览"));
    EXPECT_GT(previewPages, 1);
    EXPECT_EQ(pdfPages(file), previewPages);
}

TEST_F(ReportPrintTest, FailureWhilePaintingIsReportedWhenThePreviewCloses)
{
    ReportFrame view;
    view.frame.hide(); // only the printout reads the failing rows
    view.dataSet.failAfter = 3;
    answerModal<QPrintPreviewDialog>(&action, [](QPrintPreviewDialog* dialog) { dialog->reject(); });
    QString error;
    EXPECT_FALSE(print(&action, &view.frame, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("读取第"))) << error.toStdString();
}

} // namespace
