// vnMsgBox over QMessageBox: the Windows flags choose icon, buttons and default button, and the
// answer is the Windows ID of the button pressed.

#include "host/Vnwinutils.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

namespace {

vnMsgBoxRecorder*& activeRecorder()
{
    static vnMsgBoxRecorder* recorder = nullptr;
    return recorder;
}

struct ButtonChoice {
    int id;
    const char* text;
    QMessageBox::ButtonRole role;
};

QList<ButtonChoice> buttonsOf(int flags)
{
    const ButtonChoice ok { IDOK, "确定", QMessageBox::AcceptRole };
    const ButtonChoice cancel { IDCANCEL, "取消", QMessageBox::RejectRole };
    const ButtonChoice abort { IDABORT, "中止", QMessageBox::RejectRole };
    const ButtonChoice retry { IDRETRY, "重试", QMessageBox::AcceptRole };
    const ButtonChoice ignore { IDIGNORE, "忽略", QMessageBox::AcceptRole };
    const ButtonChoice yes { IDYES, "是", QMessageBox::YesRole };
    const ButtonChoice no { IDNO, "否", QMessageBox::NoRole };
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return { ok, cancel };
    case MB_ABORTRETRYIGNORE:
        return { abort, retry, ignore };
    case MB_YESNOCANCEL:
        return { yes, no, cancel };
    case MB_YESNO:
        return { yes, no };
    case MB_RETRYCANCEL:
        return { retry, cancel };
    default:
        return { ok };
    }
}

QMessageBox::Icon iconOf(int flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

vnMsgBoxRecorder::vnMsgBoxRecorder(int answer)
    : m_answer(answer)
    , m_previous(activeRecorder())
{
    activeRecorder() = this;
}

vnMsgBoxRecorder::~vnMsgBoxRecorder()
{
    activeRecorder() = m_previous;
}

int vnMsgBox(const QString& text, const QString& caption, int flags)
{
    if (vnMsgBoxRecorder* recorder = activeRecorder()) {
        recorder->m_boxes.append({ text, caption, flags });
        return recorder->m_answer;
    }

    QMessageBox box(iconOf(flags), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    const QList<ButtonChoice> choices = buttonsOf(flags);
    QHash<QAbstractButton*, int> ids;
    QHash<int, QPushButton*> byId;
    QList<QPushButton*> buttons;
    for (const ButtonChoice& choice : choices) {
        QPushButton* button = box.addButton(QString::fromUtf8(choice.text), choice.role);
        ids.insert(button, choice.id);
        byId.insert(choice.id, button);
        buttons.append(button);
    }
    int escapeId = IDOK;
    for (const int id : { IDCANCEL, IDNO, IDABORT }) {
        if (byId.contains(id)) {
            escapeId = id;
            break;
        }
    }
    box.setEscapeButton(byId.value(escapeId));
    const int defaultIndex = std::min<int>((flags >> 8) & 0xF, int(buttons.size()) - 1);
    box.setDefaultButton(buttons[defaultIndex]);
    box.exec();
    return ids.value(box.clickedButton(), escapeId);
}

QVariant IIF(bool condition, const QVariant& whenTrue, const QVariant& whenFalse)
{
    return condition ? whenTrue : whenFalse;
}
