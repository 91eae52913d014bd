#pragma once
// The zip container of an .xlsx workbook (libzip): its parts by name, each inflated under a cap
// so that a small file that inflates to gigabytes is refused instead of filling the memory.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

struct zip;
struct zip_file;

namespace workbook {

// Parts read whole (relationships, the workbook, the styles) are parsed as documents, which take
// about ten times their text: real ones stay below a few megabytes. The worksheet and the shared
// strings are read in pieces, so only their inflated size is capped.
inline constexpr std::int64_t MaxDocumentPartSize = std::int64_t(16) << 20;
inline constexpr std::int64_t MaxStreamedPartSize = std::int64_t(512) << 20;

// One part read in pieces; throws ReadError when it is damaged or inflates past its cap.
class XlsxPartStream {
public:
    XlsxPartStream(zip_file* file, const QString& part, std::int64_t cap, const QString& fileName);
    ~XlsxPartStream();
    XlsxPartStream(const XlsxPartStream&) = delete;
    XlsxPartStream& operator=(const XlsxPartStream&) = delete;

    // Up to size bytes into buffer; 0 at the end.
    std::size_t read(char* buffer, std::size_t size);

private:
    zip_file* m_file;
    QString m_part;
    std::int64_t m_cap;
    std::int64_t m_total = 0;
    QString m_fileName;
};

class XlsxPackage {
public:
    // Throws ReadError when the file is no zip archive.
    static XlsxPackage open(const QString& fileName);
    // The same over bytes in memory, which must outlive the package.
    static XlsxPackage openBytes(const QByteArray& bytes, const QString& fileName);

    XlsxPackage(XlsxPackage&&) noexcept;
    ~XlsxPackage();

    // A part name without its leading slash, in any letter case.
    bool contains(const QString& part) const;
    // The whole part, at most MaxDocumentPartSize bytes.
    QByteArray read(const QString& part) const;
    std::unique_ptr<XlsxPartStream> stream(const QString& part) const;
    // The inflated size the archive states for a part, 0 when unknown; only a hint.
    std::int64_t declaredSize(const QString& part) const;

    const QString& fileName() const { return m_fileName; }

private:
    XlsxPackage(zip* archive, const QString& fileName);
    zip_file* openPart(const QString& part) const;

    zip* m_archive;
    QString m_fileName;
};

} // namespace workbook
