#pragma once
// One run of the host: the database, the backend registered with the framework package under the
// logged-on user, the module's form in the main window. Members are destroyed in reverse order,
// so the window and the module's form go before the backend they call.

#include "installation/app/HostOptions.h"
#include "installation/backend/HostBackend.h"
#include "installation/backend/Database.h"

#include <memory>

class HostApplication;
class HostWindow;
class vnMsgBoxRedirect;

class HostSession {
public:
    HostSession(HostApplication& app, const HostOptions& options);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Starts up and runs the event loop; throws std::exception subclasses on start-up failures.
    int run();

private:
    class Registration;

    void logOn();
    void checkDatabaseDate();
    void startModule();
    int saveScreenshot();

    HostApplication& m_app;
    HostOptions m_options;
    std::unique_ptr<backend::Database> m_db;
    std::unique_ptr<backend::HostBackend> m_backend;
    std::unique_ptr<Registration> m_registration;
    // While a screenshot run lasts: message boxes are reported on the error stream.
    std::unique_ptr<vnMsgBoxRedirect> m_unattended;
    std::unique_ptr<HostWindow> m_window;
};
