#pragma once
// A report that cannot be written: the text is shown to the user as it is.

#include "platform/core/MessageError.h"

#include <QString>

namespace reports {

class ReportError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

} // namespace reports
