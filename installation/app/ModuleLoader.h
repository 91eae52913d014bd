#pragma once
// Loads the plug-in module by name from the library folder and creates its main form.

#include "platform/core/MessageError.h"

#include <QString>

class INavigator;
class QWidget;

class ModuleLoadError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

struct LoadedModule {
    QWidget* form = nullptr; // created without parent; the host places it
    INavigator* navigator = nullptr;
};

// Throws ModuleLoadError naming the library or what the module failed to give. The library stays
// loaded for the rest of the process: its classes live as long as the form and its events.
LoadedModule loadModule(const QString& libraryFolder);
