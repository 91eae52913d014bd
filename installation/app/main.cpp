// fundhost: the host application over the local database, with the data split module.

#include "installation/app/HostApplication.h"
#include "installation/app/HostOptions.h"
#include "installation/app/HostSession.h"

#include <cstdio>
#include <exception>

// Exit codes: 2 for options that do not parse, 1 for an exception out of the run, 0 after help,
// otherwise what the session returns.
int main(int argc, char** argv)
{
    HostApplication app(argc, argv);
    QString error;
    const std::optional<HostOptions> options = HostOptions::parse(app.arguments(), error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 2;
    }
    if (!options->help.isEmpty()) {
        std::fprintf(stdout, "%s", qUtf8Printable(options->help));
        return 0;
    }
    // An empty screenshot option means a clerk is at the window; this is set before the session
    // exists.
    app.setInteractive(options->screenshot.isEmpty());
    HostSession session(app, *options);
    try {
        return session.run();
    } catch (const std::exception& e) {
        app.reportError(QString::fromUtf8(e.what()));
        return 1;
    }
}
