#pragma once
// Answers the next modal window of a kind from the event loop, so that no dialog waits for a
// person: polls every 10 ms while `context` lives, for at most `tries` times (half a minute: a
// loaded machine opens windows slowly).

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace reportstest {

template <typename Window>
void answerModal(QObject* context, std::function<void(Window*)> answer, int tries = 3000)
{
    QTimer::singleShot(10, context, [context, answer, tries] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (window && window->isVisible()) {
            answer(window);
            return;
        }
        if (tries > 0)
            answerModal<Window>(context, answer, tries - 1);
    });
}

// Types a file name into a file dialog as the user does: selectFile leaves the name edit alone
// while it has the focus, which the dialog gives it once its window is active.
inline void typeFileName(QFileDialog* dialog, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit != nullptr)
        edit->setText(name);
    else
        dialog->selectFile(name);
}

} // namespace reportstest
