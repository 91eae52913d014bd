// Libraries of the installation, looked up by their host names ("voDovori.dll") in one folder.
// A name can only pick a file inside that folder; a library once opened stays loaded, since
// callers use the addresses they got for as long as they like.

#include "host/DllInterface.h"
#include "installation/radiRev/BusinessBackend.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <dlfcn.h>

#include <mutex>

namespace {

struct Libraries {
    std::mutex mutex;
    QString folder;
    QHash<QString, void*> handles; // by full path
};

Libraries& libraries()
{
    static Libraries l;
    return l;
}

QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

// "X.dll" (any letter case of the extension) names libX.so; X is letters, digits, '_' and '-'
// only, so no name reaches outside the folder. "" for any other name.
QString sharedObjectName(const QString& dllName)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([A-Za-z0-9_-]+)\\.[dD][lL][lL]")));
    const QRegularExpressionMatch match = pattern.match(dllName);
    if (!match.hasMatch())
        return QString();
    return QStringLiteral("lib%1.so").arg(match.captured(1));
}

} // namespace

namespace radiRev {

void SetLibraryFolder(const QString& folder)
{
    std::lock_guard lock(libraries().mutex);
    libraries().folder = folder;
}

QString LibraryFolder()
{
    std::lock_guard lock(libraries().mutex);
    if (libraries().folder.isEmpty())
        libraries().folder = ownFolder();
    return libraries().folder;
}

} // namespace radiRev

void* GetLibProcAddress(const QString& dllName, const char* procName)
{
    if (!procName || !*procName)
        return nullptr;
    const QString fileName = sharedObjectName(dllName);
    if (fileName.isEmpty())
        return nullptr;
    const QString path = QDir(radiRev::LibraryFolder()).absoluteFilePath(fileName);

    std::lock_guard lock(libraries().mutex);
    void* handle = libraries().handles.value(path);
    if (!handle) {
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        libraries().handles.insert(path, handle);
    }
    dlerror();
    return dlsym(handle, procName);
}
