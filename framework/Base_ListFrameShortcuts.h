#pragma once
// The keys of a frame's actions, answered anywhere in the frame's window while the frame is in
// front there: the form that holds several frames resolves a key by asking them from the one
// brought to the front last, and the first whose action runs takes the key. A hidden action
// still answers its key; a disabled one lets the next frame try.
//
// Keys that the focused control needs itself stay with it: outside a list frame, a text, date
// or choice control keeps Enter, Delete, Backspace, the arrow and paging keys and the keys that
// type text, so that a code edit searches on Enter and deletes with Delete.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QShortcut;
class QWidget;
class TBaseListFrame;
class TListAction;

namespace framework_detail {

class TFrameShortcuts : public QObject {
    Q_OBJECT
public:
    TFrameShortcuts(TBaseListFrame& frame, QList<TListAction*> actions);

    // Makes the frame the first to answer in its window.
    void BringToFront();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void grabKeys();
    void watchWindow();
    void answer(const QKeySequence& key);
    // Runs the frame's action for the key; false when it has none or it is disabled.
    bool run(const QKeySequence& key) const;

    TBaseListFrame& m_frame;
    QList<TListAction*> m_actions;
    QList<QShortcut*> m_shortcuts;
    QPointer<QWidget> m_window;
    quint64 m_frontOrder = 0;
};

} // namespace framework_detail
