#include "installation/workbook/XlsxPackage.h"

#include "installation/workbook/ReadError.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <utility>

namespace workbook {
namespace {

QString notAWorkbook(const QString& fileName, int code, const QByteArray& start)
{
    // Excel encrypts a workbook with a password into a compound file, the container of .xls.
    if (start.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return QStringLiteral("“%1”不是 .xlsx 格式的工作簿：它有密码保护，或是 Excel 97-2003 工作簿（.xls）。").arg(fileName);
    QString detail;
    if (code == ZIP_ER_NOZIP) {
        detail = QStringLiteral("不是 zip 压缩格式");
    } else {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        detail = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
    }
    return QStringLiteral("“%1”不是 Excel 工作簿（.xlsx），或文件已损坏（%2）。").arg(fileName, detail);
}

QByteArray startOf(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
}

[[noreturn]] void damagedPart(const QString& fileName, const QString& part, const QString& detail)
{
    throw ReadError(QStringLiteral("Excel 工作簿已损坏，无法读取：%1（%2：%3）").arg(fileName, part, detail));
}

} // namespace

XlsxPartStream::XlsxPartStream(zip_file* file, const QString& part, std::int64_t cap, const QString& fileName)
    : m_file(file)
    , m_part(part)
    , m_cap(cap)
    , m_fileName(fileName)
{
}

XlsxPartStream::~XlsxPartStream()
{
    zip_fclose(m_file);
}

std::size_t XlsxPartStream::read(char* buffer, std::size_t size)
{
    const zip_int64_t n = zip_fread(m_file, buffer, size);
    if (n < 0)
        damagedPart(m_fileName, m_part, QString::fromLocal8Bit(zip_file_strerror(m_file)));
    m_total += n;
    if (m_total > m_cap)
        throw ReadError(QStringLiteral("Excel 工作簿过大，无法读取：%1（%2 解压后超过 %3 MB）").arg(m_fileName, m_part).arg(m_cap >> 20));
    return std::size_t(n);
}

XlsxPackage::XlsxPackage(zip* archive, const QString& fileName)
    : m_archive(archive)
    , m_fileName(fileName)
{
}

XlsxPackage::XlsxPackage(XlsxPackage&& other) noexcept
    : m_archive(std::exchange(other.m_archive, nullptr))
    , m_fileName(other.m_fileName)
{
}

XlsxPackage::~XlsxPackage()
{
    if (m_archive != nullptr)
        zip_discard(m_archive);
}

XlsxPackage XlsxPackage::open(const QString& fileName)
{
    int code = 0;
    zip* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr)
        throw ReadError(notAWorkbook(fileName, code, startOf(fileName)));
    return XlsxPackage(archive, fileName);
}

XlsxPackage XlsxPackage::openBytes(const QByteArray& bytes, const QString& fileName)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        if (source != nullptr)
            zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        throw ReadError(notAWorkbook(fileName, code, bytes.left(8)));
    }
    zip_error_fini(&error);
    return XlsxPackage(archive, fileName);
}

bool XlsxPackage::contains(const QString& part) const
{
    return zip_name_locate(m_archive, part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

zip_file* XlsxPackage::openPart(const QString& part) const
{
    const zip_int64_t index = zip_name_locate(m_archive, part.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        damagedPart(m_fileName, part, QStringLiteral("缺少这一部分"));
    zip_file* file = zip_fopen_index(m_archive, zip_uint64_t(index), 0);
    if (file == nullptr) {
        const zip_error_t* error = zip_get_error(m_archive);
        if (zip_error_code_zip(error) == ZIP_ER_NOPASSWD || zip_error_code_zip(error) == ZIP_ER_WRONGPASSWD)
            throw ReadError(QStringLiteral("工作簿有密码保护，无法读取：%1").arg(m_fileName));
        damagedPart(m_fileName, part, QString::fromLocal8Bit(zip_strerror(m_archive)));
    }
    return file;
}

QByteArray XlsxPackage::read(const QString& part) const
{
    XlsxPartStream in(openPart(part), part, MaxDocumentPartSize, m_fileName);
    QByteArray bytes;
    char buffer[65536];
    while (const std::size_t n = in.read(buffer, sizeof buffer))
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

std::int64_t XlsxPackage::declaredSize(const QString& part) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_archive, part.toUtf8().constData(), ZIP_FL_NOCASE, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return std::int64_t(std::min<zip_uint64_t>(stat.size, zip_uint64_t(MaxStreamedPartSize)));
}

std::unique_ptr<XlsxPartStream> XlsxPackage::stream(const QString& part) const
{
    return std::make_unique<XlsxPartStream>(openPart(part), part, MaxStreamedPartSize, m_fileName);
}

} // namespace workbook
