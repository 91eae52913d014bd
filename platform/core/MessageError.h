#pragma once
// The base of the failures that carry nothing but the message shown to the user; each layer
// derives its own type so that callers catch only what they can answer.

#include <QString>

#include <stdexcept>

namespace platform {

class MessageError : public std::runtime_error {
public:
    explicit MessageError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace platform
