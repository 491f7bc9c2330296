/*
 * Makes glibc malloc use mmap only from 16 MiB and trim above 32 MiB.
 */
#include <malloc.h>

#include "platform/crt.h"

namespace platform {
namespace crt {

void keep_frame_sized_blocks_in_heap() {
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

}  // namespace crt
}  // namespace platform
