// vnMsgBox over QMessageBox: the Windows flags choose icon, buttons and default button, and the
// answer is the Windows ID of the button pressed.

#include "host/Vnwinutils.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Head of a chain of interceptors linked through m_previous, newest first. It is returned by
// reference so that the constructor and destructor can relink it.
vnMsgBoxInterceptor*& activeInterceptor()
{
    static vnMsgBoxInterceptor* interceptor = nullptr;
    return interceptor;
}

struct ButtonChoice {
    int id;
    const char* text;
    QMessageBox::ButtonRole role;
};

// The low four bits of the flags choose the set, and an unlisted value gives OK alone. The order
// matters: vnMsgBox picks the default button by its position here.
QList<ButtonChoice> buttonsOf(int flags)
{
    const ButtonChoice ok{IDOK, "确定", QMessageBox::AcceptRole};
    const ButtonChoice cancel{IDCANCEL, "取消", QMessageBox::RejectRole};
    const ButtonChoice abort{IDABORT, "中止", QMessageBox::RejectRole};
    const ButtonChoice retry{IDRETRY, "重试", QMessageBox::AcceptRole};
    const ButtonChoice ignore{IDIGNORE, "忽略", QMessageBox::AcceptRole};
    const ButtonChoice yes{IDYES, "是", QMessageBox::YesRole};
    const ButtonChoice no{IDNO, "否", QMessageBox::NoRole};
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
        return {abort, retry, ignore};
    case MB_YESNOCANCEL:
        return {yes, no, cancel};
    case MB_YESNO:
        return {yes, no};
    case MB_RETRYCANCEL:
        return {retry, cancel};
    default:
        return {ok};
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

// Escape and closing the window: Cancel where the box has it, else OK when it is alone, else
// No or Abort.
int cautiousAnswer(const QList<ButtonChoice>& choices)
{
    for (const int id : {IDCANCEL, IDNO, IDABORT}) {
        for (const ButtonChoice& choice : choices) {
            if (choice.id == id)
                return id;
        }
    }
    // Reached only for OK alone, as every other set of buttonsOf holds Cancel, No or Abort.
    return IDOK;
}

} // namespace

vnMsgBoxInterceptor::vnMsgBoxInterceptor()
    : m_previous(activeInterceptor())
{
    activeInterceptor() = this;
}

vnMsgBoxInterceptor::~vnMsgBoxInterceptor()
{
    // Out of order too: an older one going leaves the newer ones in place.
    for (vnMsgBoxInterceptor** link = &activeInterceptor(); *link; link = &(*link)->m_previous) {
        // The link is either the head or the m_previous of a newer interceptor, so one assignment
        // unlinks from both places. With A, B and C created in that order, destroying B makes C
        // lead to A.
        if (*link == this) {
            *link = m_previous;
            break;
        }
    }
}

vnMsgBoxRecorder::vnMsgBoxRecorder(int answer)
    : m_answer(answer)
{
}

// The fixed answer is returned whatever buttons the box has.
int vnMsgBoxRecorder::Intercept(const Box& box)
{
    m_boxes.append(box);
    return m_answer;
}

vnMsgBoxRedirect::vnMsgBoxRedirect(std::function<void(const Box& box)> handler)
    : m_handler(std::move(handler))
{
}

// The handler returns nothing, so the caller gets the answer Escape would give: IDNO for MB_YESNO,
// for example.
int vnMsgBoxRedirect::Intercept(const Box& box)
{
    if (m_handler)
        m_handler(box);
    return cautiousAnswer(buttonsOf(box.flags));
}

int vnMsgBox(const QString& text, const QString& caption, int flags)
{
    // Only the newest interceptor is asked, and no window is created.
    if (vnMsgBoxInterceptor* interceptor = activeInterceptor())
        return interceptor->Intercept({text, caption, flags});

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
    const int escapeId = cautiousAnswer(choices);
    box.setEscapeButton(byId.value(escapeId));
    // Bits 8 to 11 hold the zero-based default button, limited to the last one: 0x200 on a Yes/No
    // box gives min(2, 1) = 1, which is No.
    const int defaultIndex = std::min<int>((flags >> 8) & 0xF, int(buttons.size()) - 1);
    box.setDefaultButton(buttons[defaultIndex]);
    box.exec();
    // A clicked button that is null or not in the map counts as Escape.
    return ids.value(box.clickedButton(), escapeId);
}

// Both values are evaluated before the call, unlike with the ?: operator, so neither argument may
// depend on the condition to be valid.
QVariant IIF(bool condition, const QVariant& whenTrue, const QVariant& whenFalse)
{
    return condition ? whenTrue : whenFalse;
}
