/*
 * Shows one page at a time by having the renderer paint it through a scaled painter, and prints
 * through the same renderer and printer. The printer's page layout decides the paper and the
 * paintable area: relayout passes it to the renderer, and pagesChanged then brings the page index,
 * the number box and the zoom into line with the new pages. The current page is stored once,
 * 0-based, in the view. Exceptions from painting, a change of orientation or printing end in fail,
 * which closes the dialog.
 */
#include "installation/zaZovudo/PrintPreview.h"

#include "installation/zaZovudo/PrintRenderer.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>

#include <exception>

namespace reports {

namespace {

// Space around the paper in the view, in screen pixels.
constexpr int PaperMargin = 12;

} // namespace

// The paper of the current page, scaled to the widget, with the page's paintable area in place.
class PrintPageView : public QWidget {
public:
    explicit PrintPageView(PrintPreviewDialog& dialog)
        : m_dialog(dialog)
    {
        setObjectName(QStringLiteral("pageView"));
        // paintEvent fills the whole widget, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The dialog keeps this below the page count; the view does not check it.
    int page = 0; // 0-based

    // In printer pixels, not screen pixels.
    QSizeF paperSize() const { return m_dialog.m_printer.pageLayout().fullRectPixels(m_dialog.m_printer.resolution()).size(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().dark());
        const QRectF paper = rect().adjusted(PaperMargin, PaperMargin, -PaperMargin, -PaperMargin);
        painter.fillRect(paper, Qt::white);
        // The dialog stays open until the queued close runs, and the renderer is not asked again
        // in the meantime.
        if (m_dialog.m_failure)
            return;
        const QPageLayout layout = m_dialog.m_printer.pageLayout();
        const int resolution = m_dialog.m_printer.resolution();
        const QRect full = layout.fullRectPixels(resolution);
        const QRect paintable = layout.paintRectPixels(resolution);
        // Screen pixels per printer pixel: paper 800 wide on screen and 4960 in the printer gives
        // about 0.16.
        const double scale = paper.width() / std::max(1, full.width());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(paper.topLeft());
        painter.scale(scale, scale);
        // Comes after the scaling because the offset is in printer pixels. It puts the painter's
        // origin at the corner of the paintable area, where the renderer's page begins.
        painter.translate(paintable.topLeft() - full.topLeft());
        // Exceptions must not pass through Qt's event handling, so they are caught here.
        try {
            m_dialog.m_renderer.paintPage(painter, page);
        } catch (const std::exception& e) {
            m_dialog.fail(QString::fromUtf8(e.what()));
        }
    }

private:
    PrintPreviewDialog& m_dialog;
};

PrintPreviewDialog::PrintPreviewDialog(PrintRenderer& renderer, QPrinter& printer, QWidget* parent)
    : QDialog(parent)
    , m_renderer(renderer)
    , m_printer(printer)
    , m_scroll(new QScrollArea(this))
    , m_view(new PrintPageView(*this))
    , m_pageBox(new QSpinBox(this))
    , m_countLabel(new QLabel(this))
{
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* tools = new QToolBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_scroll, 1);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Lets eventFilter see the viewport's resizes.
    m_scroll->viewport()->installEventFilter(this);

    QAction* printAction = tools->addAction(QStringLiteral("打印..."), this, &PrintPreviewDialog::print);
    printAction->setObjectName(QStringLiteral("acPrint"));
    printAction->setShortcut(QKeySequence::Print);
    tools->addSeparator();

    // The group is exclusive, so checking one orientation unchecks the other.
    auto* orientations = new QActionGroup(this);
    for (const auto& [text, orientation] : {std::pair{QStringLiteral("纵向"), QPageLayout::Portrait},
             std::pair{QStringLiteral("横向"), QPageLayout::Landscape}}) {
        QAction* action = tools->addAction(text, this, [this, orientation] { setOrientation(orientation); });
        action->setCheckable(true);
        action->setChecked(m_printer.pageLayout().orientation() == orientation);
        action->setObjectName(orientation == QPageLayout::Portrait ? QStringLiteral("acPortrait") : QStringLiteral("acLandscape"));
        orientations->addAction(action);
    }
    tools->addSeparator();
    auto* zooms = new QActionGroup(this);
    for (const auto& [text, fitWidth] : {std::pair{QStringLiteral("适合宽度"), true}, std::pair{QStringLiteral("整页"), false}}) {
        QAction* action = tools->addAction(text, this, [this, fitWidth] {
            m_fitWidth = fitWidth;
            updateZoom();
        });
        action->setCheckable(true);
        action->setChecked(fitWidth == m_fitWidth);
        zooms->addAction(action);
    }
    tools->addSeparator();

    QAction* first = tools->addAction(QStringLiteral("首页"), this, [this] { setCurrentPage(1); });
    QAction* previous = tools->addAction(QStringLiteral("上一页"), this, [this] { setCurrentPage(currentPage() - 1); });
    previous->setShortcut(QKeySequence::MoveToPreviousPage);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    // Typing 12 then reports the value once when finished, instead of going to page 1 first.
    m_pageBox->setKeyboardTracking(false);
    tools->addWidget(m_pageBox);
    tools->addWidget(m_countLabel);
    QAction* next = tools->addAction(QStringLiteral("下一页"), this, [this] { setCurrentPage(currentPage() + 1); });
    next->setShortcut(QKeySequence::MoveToNextPage);
    QAction* last = tools->addAction(QStringLiteral("末页"), this, [this] { setCurrentPage(pageCount()); });
    first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    last->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    tools->addSeparator();
    tools->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
    // Reached by the user's changes only: the code sets the box with its signals blocked.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { setCurrentPage(page); });

    // Needs the widgets above to exist. An exception from this first layout leaves the
    // constructor, unlike one from setOrientation.
    relayout();
    resize(1000, 760);
    // The page keys turn pages from the start, not the page number box's cursor.
    m_scroll->setFocus();
}

PrintPreviewDialog::~PrintPreviewDialog() = default;

int PrintPreviewDialog::pageCount() const
{
    return m_renderer.pageCount();
}

int PrintPreviewDialog::currentPage() const
{
    return m_view->page + 1;
}

void PrintPreviewDialog::setCurrentPage(int page)
{
    // Clamping lets the previous and next actions pass 0 or pageCount() + 1 and stay on the first
    // or last page. It requires at least one page.
    const int shown = std::clamp(page, 1, pageCount()) - 1;
    // The box is compared too, so that a differing number in it is put right even when the page
    // stays.
    if (shown == m_view->page && m_pageBox->value() == shown + 1)
        return;
    m_view->page = shown;
    showPage();
}

void PrintPreviewDialog::setOrientation(QPageLayout::Orientation orientation)
{
    if (m_printer.pageLayout().orientation() == orientation)
        return;
    m_printer.setPageOrientation(orientation);
    try {
        relayout();
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
}

void PrintPreviewDialog::relayout()
{
    const int resolution = m_printer.resolution();
    // Size and resolution belong together: both describe the same printer pixels that paintEvent
    // scales from.
    m_renderer.layout(m_printer.pageLayout().paintRectPixels(resolution).size(), resolution);
    pagesChanged();
}

void PrintPreviewDialog::pagesChanged()
{
    // With page 9 shown and 5 pages left, the index becomes min(8, 4) = 4, which is page 5.
    m_view->page = std::min(m_view->page, pageCount() - 1);
    // Setting the range can change the value, which would call setCurrentPage in the middle of the
    // update.
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setRange(1, pageCount());
    m_countLabel->setText(QStringLiteral(" / %1 ").arg(pageCount()));
    showPage();
    updateZoom();
}

void PrintPreviewDialog::showPage()
{
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setValue(currentPage());
    m_scroll->verticalScrollBar()->setValue(0);
    m_view->update();
}

void PrintPreviewDialog::updateZoom()
{
    const QSizeF paper = m_view->paperSize();
    if (paper.isEmpty())
        return;
    const QSize room = m_scroll->viewport()->size() - QSize(2 * PaperMargin, 2 * PaperMargin);
    const double across = room.width() / paper.width();
    // For paper of 4960 x 7016 in a room of 976 x 700, the width gives 0.197 and the height
    // 0.0998. Fitting the width yields 976 x 1381 pixels, the whole page 495 x 700.
    const double scale = m_fitWidth ? across : std::min(across, room.height() / paper.height());
    // The lower limit keeps the paper visible when the viewport is smaller than the margins and
    // the room is zero or negative.
    const QSize paperPixels = (paper * std::max(scale, 0.05)).toSize();
    m_view->setFixedSize(paperPixels + QSize(2 * PaperMargin, 2 * PaperMargin));
}

bool PrintPreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The zoom follows the room the scroll area has, which its layout sets after the dialog's.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        updateZoom();
    // The resize is only observed; the viewport still receives it.
    return QDialog::eventFilter(watched, event);
}

void PrintPreviewDialog::print()
{
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() == QDialog::Accepted)
        printPages();
}

bool PrintPreviewDialog::printPages()
{
    // Without a chosen range both limits are passed as 0.
    const bool range = m_printer.printRange() == QPrinter::PageRange;
    QProgressDialog progress(QStringLiteral("正在打印…"), QStringLiteral("取消"), 0, pageCount(), this);
    progress.setWindowTitle(QStringLiteral("打印"));
    progress.setWindowModality(Qt::WindowModal);
    // Shows the progress at once instead of after Qt's usual delay.
    progress.setMinimumDuration(0);
    bool printed = false;
    try {
        // A modal progress window lets events through as it moves, so the cancel button works.
        printed = m_renderer.print(m_printer, range ? m_printer.fromPage() : 0, range ? m_printer.toPage() : 0,
            [&progress](int done, int total) {
                progress.setMaximum(total);
                // The limit keeps the text at "5 of 5" when done has reached the total.
                progress.setLabelText(QStringLiteral("正在打印第 %1 页，共 %2 页…").arg(std::min(done + 1, total)).arg(total));
                progress.setValue(done);
                // Read after setValue, because a click on cancel is handled during that call.
                return !progress.wasCanceled();
            });
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return false;
    }
    // A false result without an exception keeps the preview open.
    if (printed) {
        accept();
        return true;
    }
    // Printing laid the pages out again, for what the print dialog may have changed.
    pagesChanged();
    return false;
}

void PrintPreviewDialog::fail(const QString& message)
{
    // The first message is kept, since repeated paints could report the same trouble again.
    if (m_failure)
        return;
    m_failure = message;
    // Queued because this can be called from within paintEvent; the dialog closes only after
    // control is back in the event loop.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

} // namespace reports
