#include "installation/app/ScreenshotScenes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

QImage windowPicture(QWidget& window)
{
    return window.grab().toImage();
}

QToolButton* buttonCaptioned(QWidget& window, const QString& caption)
{
    for (QToolButton* button : window.findChildren<QToolButton*>()) {
        if (button->text() == caption && button->isVisible())
            return button;
    }
    return nullptr;
}

// The first list that shows rows.
QTableView* visibleList(QWidget& window)
{
    for (QTableView* view : window.findChildren<QTableView*>()) {
        if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
            return view;
    }
    return nullptr;
}

// A click with Ctrl held on a row of the list, as a clerk adds a trade to the ticked ones.
void ctrlClickRow(QTableView& view, int row)
{
    const QRect cell = view.visualRect(view.model()->index(row, std::min(1, view.model()->columnCount() - 1)));
    if (!cell.isValid())
        return;
    const QPointF at = cell.center();
    const QPointF global = view.viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QApplication::sendEvent(view.viewport(), &release);
}

// The window with the dialog over it where it stands, under a title bar of its caption: the
// dialog's own window frame belongs to the window system and is not in either picture.
QImage dialogOverWindow(QWidget& window, QWidget& dialog)
{
    const QPixmap background = window.grab();
    const QPixmap front = dialog.grab();
    QImage picture = background.toImage();
    QPainter painter(&picture);
    const QPoint at = dialog.mapToGlobal(QPoint()) - window.mapToGlobal(QPoint());
    const int titleHeight = dialog.fontMetrics().height() + 10;
    const QRect title(at.x(), at.y() - titleHeight, dialog.width(), titleHeight);
    painter.fillRect(title, dialog.palette().color(QPalette::Highlight));
    painter.setPen(dialog.palette().color(QPalette::HighlightedText));
    painter.setFont(dialog.font());
    painter.drawText(title.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, dialog.windowTitle());
    painter.drawPixmap(at, front);
    painter.setPen(dialog.palette().color(QPalette::Dark));
    painter.drawRect(title.united(QRect(at, dialog.size())).adjusted(-1, -1, 0, 0));
    return picture;
}

// Presses the button and pictures the modal dialog that it opens, over the window or alone,
// then closes the dialog.
QImage pressForDialog(QWidget& window, QToolButton& button, bool overWindow = true)
{
    QImage picture;
    QTimer::singleShot(0, &window, [&window, &picture, overWindow] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        picture = overWindow ? dialogOverWindow(window, *dialog) : dialog->grab().toImage();
        dialog->close();
    });
    button.click();
    if (picture.isNull())
        throw SceneError(QStringLiteral("按“%1”没有打开对话框").arg(button.text()));
    return picture;
}

QImage splitDialog(QWidget& window)
{
    // The load ticks the first trade; two more make the count worth reading.
    if (QTableView* list = visibleList(window)) {
        for (int row = 1; row < std::min(3, list->model()->rowCount()); ++row)
            ctrlClickRow(*list, row);
    }
    QToolButton* split = buttonCaptioned(window, QStringLiteral("拆分"));
    if (!split || !split->isEnabled())
        throw SceneError(QStringLiteral("窗口中没有可以按的“拆分”按钮（没有成交，或用户没有拆分的权限）"));
    return pressForDialog(window, *split);
}

QImage printPreview(QWidget& window)
{
    QToolButton* print = buttonCaptioned(window, QStringLiteral("打印"));
    if (!print || !print->isEnabled())
        throw SceneError(QStringLiteral("窗口中没有可以按的“打印”按钮"));
    // The preview is larger than the window: it is pictured alone.
    return pressForDialog(window, *print, false);
}

} // namespace

const QList<ScreenshotScene>& ScreenshotScenes()
{
    static const QList<ScreenshotScene> scenes = {
        {QStringLiteral("list"), QStringLiteral("载入后的窗口：成交列表"), windowPicture},
        {QStringLiteral("split"), QStringLiteral("勾选三笔成交后按“拆分”打开的对话框，标题下写着将拆分的笔数"), splitDialog},
        {QStringLiteral("preview"), QStringLiteral("按“打印”打开的打印预览，显示第一页"), printPreview},
    };
    return scenes;
}

const ScreenshotScene* FindScreenshotScene(const QString& name)
{
    const QList<ScreenshotScene>& scenes = ScreenshotScenes();
    const auto found = std::find_if(scenes.begin(), scenes.end(), [&name](const ScreenshotScene& s) { return s.name == name; });
    return found == scenes.end() ? nullptr : &*found;
}

QString DescribeButtons(const QWidget& window)
{
    QList<const QToolButton*> buttons;
    for (const QToolButton* button : window.findChildren<QToolButton*>()) {
        if (button->isVisible() && !button->text().isEmpty())
            buttons.append(button);
    }
    auto place = [&window](const QToolButton* button) { return button->mapTo(&window, QPoint()); };
    std::stable_sort(buttons.begin(), buttons.end(), [&place](const QToolButton* a, const QToolButton* b) {
        const QPoint pa = place(a);
        const QPoint pb = place(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QStringList words;
    for (const QToolButton* button : buttons)
        words << button->text() + (button->isEnabled() ? QString() : QStringLiteral("（不可用）"));
    return words.join(QStringLiteral("、"));
}
