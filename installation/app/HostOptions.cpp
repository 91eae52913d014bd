/*
 * Turns the command line into a HostOptions value, or into one message saying what is wrong. parse
 * declares the options, lets QCommandLineParser split the arguments, answers a help request, and
 * then checks the values one after another, so the first problem found is the one reported. The
 * scene table supplies the help text, the default and the accepted names of --show. Because the
 * default library folder comes from applicationDirPath, a QCoreApplication must exist before parse
 * is called.
 */
#include "installation/app/HostOptions.h"

#include "installation/app/ScreenshotScenes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

std::optional<HostOptions> HostOptions::parse(const QStringList& arguments, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("基金后台主机：载入数据拆分模块，使用本地 SQLite 数据库文件或 PostgreSQL 数据库服务器。"));
    parser.addHelpOption();
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("数据库文件（不存在时创建并写入演示数据），或 PostgreSQL 连接串（postgresql://用户@主机/库 或 "
                       "host=... dbname=...；密码放在 ~/.pgpass 或 PGPASSWORD 中）"),
        QStringLiteral("PATH|CONNECTION"), defaultDatabase());
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("登录的用户代码（仅数据库文件；服务器上用户就是登录名）"),
        QStringLiteral("CODE"));
    const QCommandLineOption demo(QStringLiteral("init-demo"), QStringLiteral("在服务器上的新数据库中写入演示数据"));
    const QCommandLineOption rows(QStringLiteral("demo-rows"),
        QStringLiteral("在数据库日期的现券买卖中生成 N 笔规模测试成交（替换以前生成的）"), QStringLiteral("N"));
    const QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("载入后把窗口保存为 PNG 并退出"),
        QStringLiteral("FILE"));
    QStringList scenes;
    for (const ScreenshotScene& scene : ScreenshotScenes())
        scenes << QStringLiteral("%1（%2）").arg(scene.name, scene.description);
    const QCommandLineOption show(QStringLiteral("show"),
        QStringLiteral("截图的内容：%1；默认 %2").arg(scenes.join(QStringLiteral("；")), ScreenshotScenes().first().name),
        QStringLiteral("NAME"), ScreenshotScenes().first().name);
    const QCommandLineOption folder(QStringLiteral("library-folder"), QStringLiteral("模块和主机库所在的文件夹"),
        QStringLiteral("DIR"));
    parser.addOptions({db, user, demo, rows, shot, show, folder});
    // Unlike process(), parse() neither prints nor exits, so the caller decides what to do with
    // the message.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    HostOptions options;
    // Answered before the value checks, so --help works even beside a bad --show or --demo-rows.
    // An unknown option has already failed above.
    if (parser.isSet(QStringLiteral("help"))) {
        options.help = parser.helpText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("多余的参数：%1").arg(parser.positionalArguments().join(QLatin1Char(' ')));
        return std::nullopt;
    }

    options.database = parser.value(db);
    options.user = parser.value(user);
    options.initDemo = parser.isSet(demo);
    options.screenshot = parser.value(shot);
    options.show = parser.value(show);
    if (!FindScreenshotScene(options.show)) {
        QStringList names;
        for (const ScreenshotScene& scene : ScreenshotScenes())
            names << scene.name;
        error = QStringLiteral("--show 的值“%1”不是截图的内容，可用的有：%2").arg(options.show, names.join(QStringLiteral("、")));
        return std::nullopt;
    }
    // isSet ignores default values, so only a --show that was really typed is refused here.
    if (parser.isSet(show) && options.screenshot.isEmpty()) {
        error = QStringLiteral("--show 只和 --screenshot 一起用");
        return std::nullopt;
    }
    // A program in /opt/host/bin gets /opt/host/lib; a folder given by the user is kept as typed.
    options.libraryFolder = parser.isSet(folder)
        ? parser.value(folder)
        : QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib")).absolutePath();
    // Left unset without the option, which differs from 0: an explicit 0 is stored and still makes
    // the session call replaceScaleRows. Texts such as "12a", "-1" or a number too large for int
    // are refused.
    if (parser.isSet(rows)) {
        bool ok = false;
        const int count = parser.value(rows).toInt(&ok);
        if (!ok || count < 0) {
            error = QStringLiteral("--demo-rows 需要一个不小于 0 的整数，而不是“%1”").arg(parser.value(rows));
            return std::nullopt;
        }
        options.demoRows = count;
    }
    // Reached only by an explicitly empty --db, since the default path is never empty.
    if (options.database.isEmpty()) {
        error = QStringLiteral("--db 需要一个文件路径或数据库连接串");
        return std::nullopt;
    }
    return options;
}

// GenericDataLocation is shared by all applications of the user, hence the program's own
// subfolder. On Linux this is typically ~/.local/share/fundhost/demo.db.
QString HostOptions::defaultDatabase()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("fundhost/demo.db"));
}
