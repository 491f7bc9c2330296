#include "q/io/object.h"

namespace quern {
namespace io {

Object::~Object() = default;

}  // namespace io
}  // namespace quern
