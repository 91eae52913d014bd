#pragma once
// Why a file could not be read, in words for the user; thrown inside the reader and turned
// into its error text at the reader's boundary.

#include "platform/core/MessageError.h"

#include <QString>

namespace workbook {

class ReadError : public platform::MessageError {
public:
    using MessageError::MessageError;
};

} // namespace workbook
