/*
 * Prepares the Qt application for Chinese users and catches exceptions on their way out of event
 * delivery. notify hands each caught std::exception to reportError, which marks the run as failed,
 * prints the message and, in interactive mode, opens a box.
 */
#include "installation/app/HostApplication.h"

#include "host/Vnwinutils.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <exception>

HostApplication::HostApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("fundhost"));
    setApplicationDisplayName(QStringLiteral("基金后台"));
    // The clerks work in Chinese: Qt's own dialogs, the calendar and the command line too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Owned by the application, because installTranslator takes no ownership. A missing
    // translation only prints a warning and does not count as a reported error.
    auto* translator = new QTranslator(this);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), folder))
        installTranslator(translator);
    else
        std::fprintf(stderr, "警告：%s 中没有 Qt 的中文翻译 qtbase_zh_CN（Debian 软件包 qt6-translations-l10n）\n",
            qUtf8Printable(folder));
}

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
        // The event counts as not handled, and the event loop carries on.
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
