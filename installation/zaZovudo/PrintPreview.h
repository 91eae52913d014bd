#pragma once
// The print preview: one page at a time, painted from the layout whenever it is shown, so that
// a list of any length opens at once and no page is kept in memory. The user turns pages,
// switches orientation and zoom, and prints the chosen pages, watching the progress and able to
// cancel it.
//
// A failure while a page is read or laid out closes the preview; failure() keeps its text for
// the caller to report.

#include <QDialog>
#include <QPageLayout>

#include <optional>

class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;

namespace reports {

class PrintRenderer;
class PrintPageView;

class PrintPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // Lays the renderer out for the printer; throws what the layout throws.
    PrintPreviewDialog(PrintRenderer& renderer, QPrinter& printer, QWidget* parent = nullptr);
    ~PrintPreviewDialog() override;

    int pageCount() const;
    int currentPage() const; // 1-based
    void setCurrentPage(int page);
    void setOrientation(QPageLayout::Orientation orientation);
    QPrinter* printer() const { return &m_printer; }
    // Asks for the printer and the pages, then prints them.
    void print();
    // Prints the printer's pages (its page range, or all) with a progress window; closes the
    // preview when all were printed. False when the user cancelled or printing failed.
    bool printPages();
    const std::optional<QString>& failure() const { return m_failure; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PrintPageView;
    void relayout();
    void pagesChanged();
    void showPage();
    void updateZoom();
    void fail(const QString& message);

    PrintRenderer& m_renderer;
    QPrinter& m_printer;
    QScrollArea* m_scroll;
    PrintPageView* m_view;
    QSpinBox* m_pageBox;
    QLabel* m_countLabel;
    bool m_fitWidth = true;
    std::optional<QString> m_failure;
};

} // namespace reports
