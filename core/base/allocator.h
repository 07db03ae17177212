#pragma once
// How the process's heap treats large blocks.

namespace velmora {

// Keeps large freed blocks in the heap for reuse instead of handing them back to the system at
// once. The largest answers (the whole requisites book, every track with its state) are
// megabytes built and freed on every redraw of a tab; by default glibc returns blocks that
// large to the system when they are freed, and the next call faults every page in again, which
// cost as much as reading the store. Up to 128 MiB of freed memory stays in the heap (in
// practice as much as the largest answer took), in one heap that every thread shares, so a
// block freed on one thread serves the next answer made on another. Called once at start,
// before any thread; does nothing where the C library has no such setting.
void KeepLargeBlocksForReuse();

}  // namespace velmora
