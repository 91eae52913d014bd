/*
 * Opens the module library, calls its exported entry function for the main form and asks that form
 * for its navigator interface; any missing piece throws.
 */
#include "installation/app/ModuleLoader.h"

#include "host/ModuleEntry.h"
#include "host/NavigatorIntf.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <dlfcn.h>

LoadedModule loadModule(const QString& libraryFolder)
{
    const QString path = QDir(libraryFolder).absoluteFilePath(QString::fromLatin1(ModuleLibraryName));
    // RTLD_NOW makes an unresolved symbol fail here, not in a later call.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw ModuleLoadError(QStringLiteral("无法载入模块库 %1：%2").arg(path, QString::fromLocal8Bit(dlerror())));
    auto entry = reinterpret_cast<DataSeperateFormFunc>(dlsym(library, DataSeperateFormName));
    if (!entry)
        throw ModuleLoadError(QStringLiteral("模块库 %1 没有导出 %2").arg(path, QLatin1String(DataSeperateFormName)));

    std::int32_t result = -1;
    LoadedModule module;
    module.form = entry(u"", 0, &result);
    if (!module.form)
        throw ModuleLoadError(QStringLiteral("模块库 %1 没有返回主窗体").arg(path));
    module.navigator = qobject_cast<INavigator*>(module.form);
    if (!module.navigator) {
        // The form has no parent yet, so nothing else would free it on this path.
        delete module.form;
        throw ModuleLoadError(QStringLiteral("模块 %1 的主窗体没有提供导航接口").arg(path));
    }
    return module;
}
