#pragma once
// The host's main window: the module's navigation panel on the left, its main form beside it.
// When the module closes its form, the window closes with it.

#include <QMainWindow>
#include <QPointer>

class QSplitter;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(QWidget* parent = nullptr);

    // Takes ownership of both; the panel may be null.
    void placeModule(QWidget* navigatorPanel, QWidget* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSplitter* m_splitter;
    QPointer<QWidget> m_form;
};
