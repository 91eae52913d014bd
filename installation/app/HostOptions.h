#pragma once
// The host application's command line.

#include <QString>
#include <QStringList>

#include <optional>

struct HostOptions {
    QString database;      // --db; the per-user demo database when not given
    QString user;          // --user; the database's first user when empty
    std::optional<int> demoRows; // --demo-rows
    QString screenshot;    // --screenshot: save the window as PNG and exit
    QString show;          // --show: the screenshot's scene; the first scene when not given
    QString libraryFolder; // --library-folder; the lib folder beside the executable's folder
    QString help;          // --help: the text to print instead of starting

    // The parsed options, or the message that explains what is wrong.
    static std::optional<HostOptions> parse(const QStringList& arguments, QString& error);
    static QString defaultDatabase();
};
