/*
 * Lays out the module's panel and form in a splitter, and filters the form's events so that hiding
 * the form closes the window.
 */
#include "installation/app/HostWindow.h"

#include <QEvent>
#include <QSplitter>

HostWindow::HostWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_splitter(new QSplitter(Qt::Horizontal, this))
{
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);
    resize(1600, 720);
}

void HostWindow::placeModule(QWidget* navigatorPanel, QWidget* form)
{
    if (navigatorPanel) {
        m_splitter->addWidget(navigatorPanel);
        navigatorPanel->show();
    }
    m_splitter->addWidget(form);
    m_splitter->setStretchFactor(m_splitter->indexOf(form), 1);
    form->show();
    m_form = form;
    form->installEventFilter(this);
    setWindowTitle(form->windowTitle());
}

// The close is queued, so it runs once the form's own hide handling has returned. Each event still
// goes on to the base class.
bool HostWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only an explicit hide (the form's close) counts, not the window's own hiding or minimising.
    if (watched == m_form && event->type() == QEvent::Hide && m_form->isHidden() && isVisible())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}
