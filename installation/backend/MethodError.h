#pragma once
// The failure of one business method, with the message the host shows the user.

#include <QString>

#include <stdexcept>

namespace backend {

class MethodError : public std::runtime_error {
public:
    explicit MethodError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace backend
