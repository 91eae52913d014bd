#include "framework/Base_ListFrameShortcuts.h"

#include "framework/Base_ListFrame.h"
#include "platform/core/HandlerErrors.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

#include <algorithm>

namespace framework_detail {

namespace {

// Grows with every frame brought to the front, in any window.
quint64 nextFrontOrder()
{
    static quint64 order = 0;
    return ++order;
}

bool isInputControl(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return !edit->isReadOnly();
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool isEditingKey(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return !key.text().isEmpty() && key.text().front().isPrint();
    }
}

bool insideListFrame(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const TBaseListFrame*>(widget))
            return true;
    }
    return false;
}

// True when the focused control keeps the key instead of the frames' actions.
bool focusedControlNeeds(const QWidget* focus, const QKeyEvent& key)
{
    return focus && !insideListFrame(focus) && isInputControl(focus) && isEditingKey(key);
}

} // namespace

TFrameShortcuts::TFrameShortcuts(TBaseListFrame& frame, QList<TListAction*> actions)
    : QObject(&frame)
    , m_frame(frame)
    , m_actions(std::move(actions))
{
    grabKeys();
    for (TListAction* action : m_actions)
        connect(action, &QAction::changed, this, &TFrameShortcuts::grabKeys);
    m_frame.installEventFilter(this);
}

void TFrameShortcuts::BringToFront()
{
    m_frontOrder = nextFrontOrder();
}

void TFrameShortcuts::grabKeys()
{
    QList<QKeySequence> keys;
    for (const TListAction* action : m_actions) {
        for (const QKeySequence& key : action->shortcuts()) {
            if (!key.isEmpty() && !keys.contains(key))
                keys.append(key);
        }
    }
    QList<QKeySequence> grabbed;
    for (const QShortcut* shortcut : std::as_const(m_shortcuts))
        grabbed.append(shortcut->key());
    if (grabbed == keys)
        return;
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    // The actions' own shortcuts never match: they are on no widget. These answer instead, for
    // the window, and decide which frame runs its action.
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, &m_frame, nullptr, nullptr, Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { answer(key); });
        // Several frames of one window hold the key: the one Qt picks lets the front one answer.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, key] { answer(key); });
        m_shortcuts.append(shortcut);
    }
}

void TFrameShortcuts::watchWindow()
{
    QWidget* window = m_frame.window();
    if (window == m_window || window == &m_frame)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_window->installEventFilter(this);
}

bool TFrameShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_frame) {
        // The frame moves into another window with its form: it is shown again there.
        if (event->type() == QEvent::Show)
            watchWindow();
    } else if (watched == m_window && event->type() == QEvent::ShortcutOverride) {
        // Unclaimed keys of every control in the window pass here on their way up.
        auto* key = static_cast<QKeyEvent*>(event);
        if (focusedControlNeeds(QApplication::focusWidget(), *key)) {
            key->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TFrameShortcuts::answer(const QKeySequence& key)
{
    QWidget* window = m_frame.window();
    QList<TBaseListFrame*> inWindow = window->findChildren<TBaseListFrame*>();
    // A frame shown as a window of its own.
    if (auto* frame = qobject_cast<TBaseListFrame*>(window))
        inWindow.prepend(frame);
    QList<const TFrameShortcuts*> frames;
    for (const TBaseListFrame* frame : std::as_const(inWindow)) {
        if (!frame->isVisible())
            continue;
        if (const auto* shortcuts = frame->findChild<TFrameShortcuts*>(QString(), Qt::FindDirectChildrenOnly))
            frames.append(shortcuts);
    }
    std::stable_sort(frames.begin(), frames.end(),
        [](const TFrameShortcuts* a, const TFrameShortcuts* b) { return a->m_frontOrder > b->m_frontOrder; });
    RunReported([&frames, &key] {
        for (const TFrameShortcuts* frame : std::as_const(frames)) {
            if (frame->run(key))
                return;
        }
    });
}

bool TFrameShortcuts::run(const QKeySequence& key) const
{
    for (TListAction* action : m_actions) {
        if (action->shortcuts().contains(key))
            return action->Execute();
    }
    return false;
}

} // namespace framework_detail
