#pragma once
// A file written beside its target under a temporary name and moved over the target only when
// complete, so that a failed write never leaves half a file nor destroys the one that was there.
// The moved file keeps the permissions of the file it replaces. A target without its owner's
// write permission (the read-only attribute) is not replaced.

#include <QString>

namespace reports {

class FileReplacement {
public:
    // Throws ReportError when the target is read-only or a directory, or no file can be made beside it.
    explicit FileReplacement(const QString& target);
    // Removes the temporary file unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    const QString& temporaryPath() const { return m_temporary; }
    // Moves the temporary file over the target; throws ReportError when it cannot.
    void commit();

private:
    QString m_target;
    QString m_temporary;
    bool m_committed = false;
};

} // namespace reports
