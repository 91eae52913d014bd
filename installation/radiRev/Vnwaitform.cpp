// One wait window for the process: a small frameless tool window centred over the active window.

#include "host/Vnwaitform.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

class WaitForm : public QFrame {
public:
    WaitForm()
        : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , m_label(new QLabel(this))
    {
        setObjectName(QStringLiteral("WaitForm"));
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::Box);
        setMinimumSize(280, 72);
        m_label->setObjectName(QStringLiteral("WaitFormMessage"));
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setWordWrap(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 16);
        layout->addWidget(m_label);
    }

    void setMessage(const QString& message)
    {
        m_label->setText(message);
        adjustSize();
        const QWidget* over = QApplication::activeWindow();
        const QRect area = over ? over->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
        if (area.isValid())
            move(area.center() - rect().center());
    }

private:
    QLabel* m_label;
};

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
