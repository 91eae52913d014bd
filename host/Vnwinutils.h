#pragma once
// Message box and small helpers of the shared UI package.

#include "host/HostExport.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// Message-box flags, as the host's callers pass them: buttons (low nibble), icon, default button.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;

// The button that closed the box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal message box over the active window and returns the ID of the button that
// closed it. Escape or closing the window answers the box's most cautious button: Cancel where
// it has one, else OK when it is alone, else No or Abort.
VIVUD_EXPORT int vnMsgBox(const QString& text, const QString& caption, int flags = MB_OK);

// While one exists, vnMsgBox shows nothing: the newest one takes the box and answers at once.
// They nest; each is removed when it goes.
class VIVUD_EXPORT vnMsgBoxInterceptor {
public:
    struct Box {
        QString text;
        QString caption;
        int flags = 0;
    };

    vnMsgBoxInterceptor(const vnMsgBoxInterceptor&) = delete;
    vnMsgBoxInterceptor& operator=(const vnMsgBoxInterceptor&) = delete;

protected:
    vnMsgBoxInterceptor();
    virtual ~vnMsgBoxInterceptor();
    // The answer to the box.
    virtual int Intercept(const Box& box) = 0;

private:
    friend int vnMsgBox(const QString&, const QString&, int);
    vnMsgBoxInterceptor* m_previous;
};

// For tests: records every box and answers it with a set answer.
class VIVUD_EXPORT vnMsgBoxRecorder : public vnMsgBoxInterceptor {
public:
    explicit vnMsgBoxRecorder(int answer = IDOK);

    void setAnswer(int answer) { m_answer = answer; }
    const QList<Box>& boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); }

protected:
    int Intercept(const Box& box) override;

private:
    QList<Box> m_boxes;
    int m_answer;
};

// For unattended runs: hands every box to a handler (to report it where it is read) and answers
// as closing the box's window would, with its most cautious button.
class VIVUD_EXPORT vnMsgBoxRedirect : public vnMsgBoxInterceptor {
public:
    explicit vnMsgBoxRedirect(std::function<void(const Box& box)> handler);

protected:
    int Intercept(const Box& box) override;

private:
    std::function<void(const Box& box)> m_handler;
};

// The second argument when the condition holds, else the third.
VIVUD_EXPORT QVariant IIF(bool condition, const QVariant& whenTrue, const QVariant& whenFalse);
