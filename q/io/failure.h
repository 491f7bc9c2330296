#pragma once
// The error every object stream throws when a state bit it watches gets set.
#include "q/exception.h"

namespace quern {
namespace io {

class Failure : public Exception {
 public:
  // A null or empty text reads "i/o error".
  explicit Failure(const char* text);
  // The message is the info's formatted chain.
  explicit Failure(const ErrorInfo* info);
};

}  // namespace io
}  // namespace quern
