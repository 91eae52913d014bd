// One wait window for the process: a small frameless tool window centred over the active window.

#include "host/Vnwaitform.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {

// A frameless tool window with a message and a Cancel button that stays hidden until
// offerCancel(true). ShowWaitForm creates it, and RunInWaitForm drives the button.
class WaitForm : public QFrame {
public:
    WaitForm()
        : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , m_label(new QLabel(this))
        , m_cancel(new QPushButton(QStringLiteral("取消"), this))
    {
        setObjectName(QStringLiteral("WaitForm"));
        // A plain close() therefore frees the window, and nobody may keep a raw pointer to it
        // across event processing.
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::Box);
        setMinimumSize(280, 72);
        m_label->setObjectName(QStringLiteral("WaitFormMessage"));
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setWordWrap(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 16);
        layout->addWidget(m_label);
        m_cancel->setObjectName(QStringLiteral("WaitFormCancel"));
        m_cancel->hide();
        layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    }

    QPushButton* cancelButton() const { return m_cancel; }
    QString message() const { return m_label->text(); }

    // While the button is offered, the wait window is the one window that takes input.
    void offerCancel(bool on)
    {
        // Qt applies a changed modality only when a window is shown again, so the hide must come
        // before the change and the show after it.
        hide();
        setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
        m_cancel->setVisible(on);
        m_cancel->setEnabled(on);
        adjustSize();
        show();
        raise();
    }

    void setMessage(const QString& message)
    {
        m_label->setText(message);
        adjustSize();
        const QWidget* over = QApplication::activeWindow();
        // Without an active window the message is centred on the screen's free area, and without a
        // screen the window stays where it is.
        const QRect area = over ? over->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
        if (area.isValid())
            move(area.center() - rect().center());
    }

private:
    QLabel* m_label;
    QPushButton* m_cancel;
};

// The QPointer turns null by itself when the window is deleted, whether by CloseWaitForm or by its
// own close, so a null test is enough before use.
QPointer<WaitForm>& current()
{
    static QPointer<WaitForm> form;
    return form;
}

} // namespace

void ShowWaitForm(const QString& message)
{
    if (!current())
        current() = new WaitForm;
    WaitForm* form = current();
    form->setMessage(message);
    form->show();
    form->raise();
    // The caller keeps the UI thread busy after this call: paint now, not on the next loop turn.
    form->repaint();
}

void CloseWaitForm()
{
    if (current())
        delete current().data();
}

// Runs the work on a second thread while a local event loop keeps the window responsive. Cancel
// only sets a flag, which the work has to poll; the call returns when the work ends.
void RunInWaitForm(const QString& message, const std::function<void(const std::atomic<bool>& cancel)>& work)
{
    // Must be read before ShowWaitForm, which makes the window visible in any case. It decides
    // whether the window is closed or restored at the end.
    const bool wasShown = current() && current()->isVisible();
    QString shown = message.isEmpty() && wasShown ? current()->message() : message;
    if (shown.isEmpty())
        shown = QStringLiteral("请稍候...");
    ShowWaitForm(shown);
    const QPointer<WaitForm> form = current();
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
    QEventLoop loop;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(cancel);
        } catch (...) {
            // An exception may not leave the thread's function, so it is carried over and rethrown
            // in the calling thread once the window is dealt with.
            failure = std::current_exception();
        }
    }));
    // The signal comes from the other thread and is queued to the loop, so work that ends before
    // exec() starts still ends the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(form->cancelButton(), &QPushButton::clicked, &loop, [&] {
        cancel = true;
        form->cancelButton()->setEnabled(false);
        form->setMessage(QStringLiteral("正在取消，请稍候..."));
    });
    form->offerCancel(true);
    thread->start();
    loop.exec();
    // finished is emitted just before the thread really ends, and a QThread must not be destroyed
    // while running. The wait also makes the failure pointer ready to read.
    thread->wait();
    if (form && !wasShown) {
        CloseWaitForm();
    } else if (form) {
        // The window outlives this call, so the handler that refers to local variables has to go
        // before they do.
        QObject::disconnect(form->cancelButton(), &QPushButton::clicked, &loop, nullptr);
        form->setMessage(shown);
        form->offerCancel(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}
