#pragma once
// The host application's command line.

#include <QString>
#include <QStringList>

#include <optional>

struct HostOptions {
    QString database; // --db: a file, or a libpq connection string; the per-user demo file when not given
    QString user; // --user (files only); the database's first user when empty
    bool initDemo = false; // --init-demo: demo data into a server's new database
    std::optional<int> demoRows; // --demo-rows
    QString screenshot; // --screenshot: save the window as PNG and exit
    QString show; // --show: the screenshot's scene; the first scene when not given
    QString libraryFolder; // --library-folder; the lib folder beside the executable's folder
    QString help; // --help: the text to print instead of starting

    // The parsed options, or the message that explains what is wrong.
    static std::optional<HostOptions> parse(const QStringList& arguments, QString& error);
    static QString defaultDatabase();
};
