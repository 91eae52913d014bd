/*
 * Reserves a temporary file beside the target in the constructor, lets the caller fill it by path,
 * and renames it over the target in commit. Checks on the target run before the file is created,
 * so a refusal leaves nothing behind.
 */
#include "installation/zaZovudo/FileReplacement.h"

#include "installation/zaZovudo/ReportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace reports {

FileReplacement::FileReplacement(const QString& target)
{
    const QFileInfo info(target);
    // A link is followed, so that the file it names is the one replaced.
    m_target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (info.isDir())
        throw ReportError(QStringLiteral("“%1”是一个文件夹，不能导出到它。").arg(target));
    // Checked explicitly because a rename depends on the rights to the folder, not on those of the
    // file it replaces.
    if (info.exists() && !(QFile::permissions(m_target) & QFileDevice::WriteOwner))
        throw ReportError(QStringLiteral("文件“%1”是只读文件，不能覆盖。").arg(target));
    const QFileInfo real(m_target);
    if (!real.absoluteDir().exists())
        throw ReportError(QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(real.absolutePath())));
    // The same folder keeps both names on one file system, which rename needs.
    QTemporaryFile file(real.absoluteDir().filePath(QStringLiteral(".~%1.XXXXXX").arg(real.fileName())));
    if (!file.open())
        throw ReportError(QStringLiteral("无法在文件夹“%1”中创建文件：%2")
                              .arg(QDir::toNativeSeparators(real.absolutePath()), file.errorString()));
    // Otherwise the file would vanish at the end of this constructor; from here on the destructor
    // is responsible for it.
    file.setAutoRemove(false);
    m_temporary = file.fileName();
}

FileReplacement::~FileReplacement()
{
    if (!m_committed)
        QFile::remove(m_temporary);
}

void FileReplacement::commit()
{
    // QTemporaryFile creates files for the owner alone, so a new target is given ordinary read
    // rights.
    const QFileDevice::Permissions permissions = QFileInfo::exists(m_target)
        ? QFile::permissions(m_target)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(m_temporary, permissions);
    // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
    if (std::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
        throw ReportError(QStringLiteral("无法写入文件“%1”：%2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
    m_committed = true;
}

} // namespace reports
