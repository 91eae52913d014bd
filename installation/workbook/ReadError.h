#pragma once
// Why a file could not be read, in words for the user; thrown inside the reader and turned
// into its error text at the reader's boundary.

#include <QString>
#include <stdexcept>

namespace workbook {

class ReadError : public std::runtime_error {
public:
    explicit ReadError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace workbook
