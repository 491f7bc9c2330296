#pragma once
// Error descriptions of bad factory records.
#include <cstdint>

#include "q/exception.h"

namespace quern {
namespace io {

// "Invalid factory name length (N)." followed by the cause and detail.
class InvalidFactoryNameLengthError : public ErrorInfo {
 public:
  explicit InvalidFactoryNameLengthError(uint32_t length) : length(length) {}
  int format(char* buffer, int size) const override;

  uint32_t length;
};

// "Invalid factory id (N) while loading object. There are M factories loaded at this time."
// followed by the cause and detail.
class InvalidFactoryIdError : public ErrorInfo {
 public:
  InvalidFactoryIdError(uint32_t id, uint32_t count) : id(id), count(count) {}
  int format(char* buffer, int size) const override;

  uint32_t id;
  uint32_t count;
};

}  // namespace io
}  // namespace quern
