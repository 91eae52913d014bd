#include "installation/app/HostApplication.h"

#include "host/Vnwinutils.h"

#include <cstdio>
#include <exception>

HostApplication::HostApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("fundhost"));
    setApplicationDisplayName(QStringLiteral("基金后台"));
}

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
        return false;
    }
}

void HostApplication::reportError(const QString& message)
{
    m_errorReported = true;
    std::fprintf(stderr, "错误：%s\n", qUtf8Printable(message));
    std::fflush(stderr);
    if (m_interactive)
        vnMsgBox(message, QStringLiteral("错误"), MB_ICONERROR);
}
