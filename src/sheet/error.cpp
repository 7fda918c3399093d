/*
 * Builds the sheet errors and throws them, giving callers a kind to test.
 */
#include "sheet/error.h"

namespace duvra::sheet {

Error::Error(ErrorKind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind) {}

void Raise(ErrorKind kind, const std::string& message) { throw Error(kind, message); }

}  // namespace duvra::sheet
