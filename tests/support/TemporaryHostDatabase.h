#pragma once
// A host database file with its demo data in a temporary folder of its own, and the backend
// over it; both go with the folder.

#include "installation/backend/HostDatabase.h"
#include "installation/backend/HostBackend.h"
#include "installation/backend/SqliteDb.h"

#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

class TemporaryHostDatabase {
public:
    explicit TemporaryHostDatabase(const backend::DemoOptions& demo = {})
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder for the host database");
        m_db = backend::openHostDatabase(path(), demo);
        m_backend = std::make_unique<backend::HostBackend>(*m_db);
    }

    QString path() const { return m_dir.filePath(QStringLiteral("host.db")); }
    QString folder() const { return m_dir.path(); }
    backend::SqliteDb& db() { return *m_db; }
    backend::HostBackend& backend() { return *m_backend; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<backend::SqliteDb> m_db;
    std::unique_ptr<backend::HostBackend> m_backend;
};
