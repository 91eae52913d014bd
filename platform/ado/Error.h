#pragma once
// The one exception type of the recordset layer. The message names the problem in plain words
// (the field, the criterion, the XML line) so the host's error report can show it as it is.

#include <QString>
#include <stdexcept>

namespace ado {

class Error : public std::runtime_error {
public:
    enum class Kind {
        Criteria, // filter/find/sort text that cannot be parsed or names no field
        Xml, // rowset text that is malformed, has unknown types or values that do not fit
        Position, // no current row, a position or bookmark outside the recordset
        Field, // a field name or index that the recordset does not have
        Closed, // operation on a closed recordset
    };

    Error(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString())
        , m_kind(kind)
        , m_message(message)
    {
    }

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace ado
