// A writer for the kill tests: imports an assignment for every trade "KILL<n>" of a day in one
// call of "DataSperateImport", as the host would, and says how it ended. The test kills it while
// it writes.
//   backend_import_writer DATABASE COUNT DAY

#include "installation/backend/HostDatabase.h"
#include "installation/backend/HostBackend.h"

#include <QString>
#include <QVariant>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: backend_import_writer DATABASE COUNT DAY\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLatin1(argv[2]).toInt();
    const QString day = QString::fromLatin1(argv[3]);
    QString param = QStringLiteral("<param > ");
    for (int i = 0; i < count; ++i)
        param += QStringLiteral("<Item rq=\"%1\" cjbm=\"KILL%2\" tzlx=\"5\" ztbh=\"3\" mbb=\"killed\" ccfl=\"203\"/>").arg(day).arg(i);
    param += QStringLiteral("</param>");

    const auto db = backend::openHostDatabase(path);
    backend::HostBackend methods(*db);
    QVariant result;
    QString error;
    const int status = methods.call(1, QStringLiteral("DataSperateImport"), param, result, error);
    std::printf("status %d %s\n", status, qUtf8Printable(error));
    return status < 0 ? 1 : 0;
}
