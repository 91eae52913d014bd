#pragma once
// Binds a toolbar button to an action: the button shows the action's caption, the image of the
// toolbar's image list at the action's image index, its hint (the part before "|"), enabled
// state and visibility, always current; a click executes the action. Without an action the
// button keeps what its layout gave it and a click does nothing beyond the button's own handlers.

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QToolButton;

class TToolButtonLink : public QObject {
    Q_OBJECT
public:
    using ImageList = std::function<QIcon(int index)>;

    TToolButtonLink(QToolButton* button, ImageList images);

    QAction* Action() const { return m_action; }
    void SetAction(QAction* action);

private:
    void sync();
    void execute();

    QToolButton* m_button;
    ImageList m_images;
    QPointer<QAction> m_action;
    QMetaObject::Connection m_changed;
};
