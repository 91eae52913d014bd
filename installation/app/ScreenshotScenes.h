#pragma once
// What an unattended screenshot run shows (--show NAME): each scene drives the started window as
// a clerk would, with the mouse and the toolbar, and renders the picture. This list is the one
// place that knows the scenes; a new picture is a new entry.

#include "platform/core/MessageError.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

// A scene that cannot be shown says why (a button it needs is missing or cannot be pressed).
class SceneError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

struct ScreenshotScene {
    QString name;
    QString description; // for --help
    std::function<QImage(QWidget& window)> render;
};

// The scenes; the first is the default.
const QList<ScreenshotScene>& ScreenshotScenes();
// nullptr for a name that is not a scene.
const ScreenshotScene* FindScreenshotScene(const QString& name);

// The tool buttons that the window shows, left to right and top to bottom, each as its caption
// followed by "（不可用）" when it cannot be pressed, separated by "、": the words for a picture
// that a reader cannot see (a PNG text) and what a check of the rights compares.
QString DescribeButtons(const QWidget& window);
