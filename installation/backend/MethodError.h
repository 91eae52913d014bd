#pragma once
// The failure of one business method, with the message the host shows the user.

#include "platform/core/MessageError.h"

#include <QString>

namespace backend {

class MethodError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

} // namespace backend
