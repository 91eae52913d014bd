#pragma once
// The host's application object. Exceptions that escape an event handler end here and are shown
// as the error report: on the error stream, and in a message box while a person works.

#include <QApplication>

class HostApplication : public QApplication {
public:
    HostApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    void setInteractive(bool interactive) { m_interactive = interactive; }
    void reportError(const QString& message);
    bool errorReported() const { return m_errorReported; }

private:
    bool m_interactive = true;
    bool m_errorReported = false;
};
