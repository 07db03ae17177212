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
  // One heap for every thread. An answer is made on whichever worker thread takes the call and
  // freed on another; with a heap per thread the next call's thread found none of the freed
  // blocks in its own heap and faulted fresh pages in (a list read after an edit took 5-7 ms
  // instead of 0.9, and the process four times as many page faults). The threads allocate
  // little besides, so sharing one heap's lock costs nothing measurable.
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace velmora
