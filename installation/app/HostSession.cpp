/*
 * Carries one run of the host from opening the database to the exit code. run opens the database,
 * builds the backend on it, checks the database date, registers the user and only then loads the
 * module, so the backend, user and library folder are known to the framework package by that time.
 * With a screenshot file set, message boxes become error reports and the event loop ends as soon
 * as the picture has been taken. Failures at start leave run as exceptions; later ones go through
 * HostApplication::reportError.
 */
#include "installation/app/HostSession.h"

#include "installation/app/HostApplication.h"
#include "installation/app/HostWindow.h"
#include "installation/app/ModuleLoader.h"
#include "installation/app/ScreenshotScenes.h"
#include "installation/backend/DatabaseClock.h"
#include "installation/backend/DemoData.h"
#include "installation/backend/HostDatabase.h"
#include "installation/backend/HostUsers.h"
#include "installation/radiRev/BusinessBackend.h"

#include "host/NavigatorIntf.h"
#include "host/Vnwinutils.h"
#include "platform/core/MessageError.h"

#include <QImage>
#include <QTimer>

#include <stdexcept>

namespace {

class StartError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

} // namespace

// Tells the framework package about the backend, the user and the library folder for the
// session's lifetime.
class HostSession::Registration {
public:
    // Only the backend's address is handed over, so the backend must outlive this object.
    Registration(backend::HostBackend& backend, const backend::HostUser& user, const QString& libraryFolder)
    {
        radiRev::RegisterBusinessBackend(&backend);
        radiRev::SetCurrentUser(user.id, user.code);
        radiRev::SetLibraryFolder(libraryFolder);
    }
    ~Registration()
    {
        // Takes back the backend and the user; the library folder stays as it was set.
        radiRev::RegisterBusinessBackend(nullptr);
        radiRev::SetCurrentUser(0, QString());
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
};

HostSession::HostSession(HostApplication& app, const HostOptions& options)
    : m_app(app)
    , m_options(options)
{
}

// Defined here, where Registration is a complete type, as its unique_ptr needs for deletion.
HostSession::~HostSession() = default;

int HostSession::run()
{
    if (!m_options.screenshot.isEmpty()) {
        // No box may wait for a person: each one is an error the run reports.
        m_unattended = std::make_unique<vnMsgBoxRedirect>([this](const vnMsgBoxInterceptor::Box& box) {
            m_app.reportError(box.caption.isEmpty() ? box.text : QStringLiteral("%1：%2").arg(box.caption, box.text));
        });
    }
    m_db = backend::openDatabase(m_options.database, m_options.initDemo);
    // Tests whether a number was given, not its value: 0 also runs the replacement.
    if (m_options.demoRows)
        backend::replaceScaleRows(*m_db, *m_options.demoRows);
    m_backend = std::make_unique<backend::HostBackend>(*m_db);
    checkDatabaseDate();
    logOn();
    startModule();
    m_window->show();
    // The zero timer fires once exec is running, which matters because exit has no effect before
    // the loop starts. With the window as context, the call is dropped if the window is gone.
    if (!m_options.screenshot.isEmpty())
        QTimer::singleShot(0, m_window.get(), [this] { m_app.exit(saveScreenshot()); });
    return m_app.exec();
}

void HostSession::logOn()
{
    // A server knows who logged on: that login is the user, and nobody may pick another.
    if (const std::optional<QString> login = m_db->sessionLogin()) {
        // Naming one's own login with --user is accepted; only a different name is an error.
        if (!m_options.user.isEmpty() && m_options.user != *login)
            throw StartError(QStringLiteral("连接数据库服务器时用户就是登录名“%1”，--user 不能另选用户“%2”")
                                 .arg(*login, m_options.user));
        const std::optional<backend::HostUser> user = backend::findUser(*m_db, *login);
        if (!user)
            throw StartError(QStringLiteral("登录名“%1”不是数据库“%2”中的用户").arg(*login, m_db->name()));
        m_registration = std::make_unique<Registration>(*m_backend, *user, m_options.libraryFolder);
        return;
    }
    // Without a server login, an empty --user means the database's first user, and a given code
    // must exist.
    const std::optional<backend::HostUser> user = m_options.user.isEmpty()
        ? backend::firstUser(*m_db)
        : backend::findUser(*m_db, m_options.user);
    if (!user) {
        throw StartError(m_options.user.isEmpty()
                ? QStringLiteral("数据库“%1”中没有用户").arg(m_db->name())
                : QStringLiteral("未知的用户“%1”：数据库“%2”中没有这个用户").arg(m_options.user, m_db->name()));
    }
    m_registration = std::make_unique<Registration>(*m_backend, *user, m_options.libraryFolder);
}

void HostSession::checkDatabaseDate()
{
    // Without a readable date the module's business date follows the local clock: the run goes
    // on, and the setting is reported.
    try {
        // Called only to see whether it throws; the result is not used. The report also sets the
        // application's error flag, so a screenshot run still saves its picture but ends with 1.
        backend::databaseNow(*m_db);
    } catch (const std::exception& e) {
        m_app.reportError(QStringLiteral("%1；业务日期按本机时钟").arg(QString::fromUtf8(e.what())));
    }
}

void HostSession::startModule()
{
    const LoadedModule module = loadModule(m_options.libraryFolder);
    m_window = std::make_unique<HostWindow>();
    // The navigator's panel is put into the window first and its content is built afterwards.
    m_window->placeModule(module.navigator->GetNavigatorPanel(), module.form);
    module.navigator->BuildNavigator();
}

int HostSession::saveScreenshot()
{
    // Not tested for null: HostOptions::parse has already refused unknown scene names.
    const ScreenshotScene* scene = FindScreenshotScene(m_options.show);
    QImage shot;
    try {
        shot = scene->render(*m_window);
    } catch (const std::exception& e) {
        // Reported here: the run must end, and the event loop would only report it.
        m_app.reportError(QStringLiteral("截图“%1”：%2").arg(scene->name, QString::fromUtf8(e.what())));
        return 1;
    }
    // The button description travels inside the PNG as a text entry, taken from the window after
    // the scene was rendered.
    shot.setText(QStringLiteral("Description"), DescribeButtons(*m_window));
    if (!shot.save(m_options.screenshot, "PNG")) {
        m_app.reportError(QStringLiteral("无法保存截图“%1”").arg(m_options.screenshot));
        return 1;
    }
    // A saved picture alone is not success: an earlier report, such as an intercepted message box,
    // makes the exit code 1.
    return m_app.errorReported() ? 1 : 0;
}
