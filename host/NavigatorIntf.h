#pragma once
// The navigation interface that the host asks of a module's main form.

#include <QtPlugin>

class QWidget;

class INavigator {
public:
    virtual ~INavigator() = default;
    virtual QWidget* GetNavigatorPanel() = 0;
    virtual void BuildNavigator() = 0;
};

#define INavigator_iid "{49ABFB68-728E-467A-95FF-FA0C042DD4B4}"
Q_DECLARE_INTERFACE(INavigator, INavigator_iid)
