/*
 * Builds the i/o exception from a text, defaulting to "i/o error", or from an ErrorInfo.
 */
#include "q/io/failure.h"

#include "q/type_name.h"

namespace quern {
namespace io {

QUERN_REGISTER_TYPE_NAME(Failure, "class quern::io::Failure");

Failure::Failure(const char* text) : Exception(text && *text ? text : "i/o error") {}

Failure::Failure(const ErrorInfo* info) : Exception(info) {}

}  // namespace io
}  // namespace quern
