/*
 * Keeps a button in step with one action. SetAction subscribes sync() to the action's changes, and
 * execute() runs the action on a click inside RunReported. The link is the button's child and is
 * destroyed with it.
 */
#include "module/ToolButtonLink.h"

#include "platform/core/HandlerErrors.h"

#include "framework/Base_ListFrame.h"

#include <QToolButton>

TToolButtonLink::TToolButtonLink(QToolButton* button, ImageList images)
    : QObject(button)
    , m_button(button)
    , m_images(std::move(images))
{
    connect(m_button, &QToolButton::clicked, this, &TToolButtonLink::execute);
}

void TToolButtonLink::SetAction(QAction* action)
{
    if (action == m_action)
        return;
    // Otherwise the old action's changes would go on triggering sync() for the new one.
    disconnect(m_changed);
    m_action = action;
    if (!m_action)
        return;
    m_changed = connect(m_action, &QAction::changed, this, &TToolButtonLink::sync);
    // The signal tells of later changes only, so the present state is copied at once.
    sync();
}

void TToolButtonLink::sync()
{
    if (!m_action)
        return;
    m_button->setText(m_action->text());
    // List actions carry their place in the image list; others bring their own icon.
    if (auto* listAction = qobject_cast<TListAction*>(m_action.data()))
        m_button->setIcon(m_images(listAction->ImageIndex()));
    else
        m_button->setIcon(m_action->icon());
    m_button->setToolTip(m_action->toolTip().section(QLatin1Char('|'), 0, 0));
    m_button->setEnabled(m_action->isEnabled());
    m_button->setVisible(m_action->isVisible());
}

void TToolButtonLink::execute()
{
    // The QPointer turns null when the action is deleted, so a click then does nothing here.
    if (!m_action)
        return;
    RunReported([this] {
        if (auto* listAction = qobject_cast<TListAction*>(m_action.data()))
            listAction->Execute();
        else
            m_action->trigger();
    });
}
