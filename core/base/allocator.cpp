#include "core/base/allocator.h"

#include <cstdlib>  // names the C library (__GLIBC__)
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora {

void KeepLargeBlocksForReuse() {
#if defined(__GLIBC__)
  // Blocks below 32 MiB (the most glibc allows) come from the heap rather than a mapping of
  // their own, and the heap keeps up to 128 MiB free at its top before it shrinks. Both are
  // needed: either alone left the 1,000-track list as slow as before.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

}  // namespace velmora
