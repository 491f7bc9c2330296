#pragma once
#include "q/io/stream.h"

namespace quern::loom::a3d {

// Whether a read has failed: the loaders stop at the first failed field.
inline bool failed(const io::Stream& stream) { return (stream.state() & io::Stream::fail) != 0; }

}  // namespace quern::loom::a3d
