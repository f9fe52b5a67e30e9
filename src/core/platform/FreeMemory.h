#pragma once

namespace brevlane {

// How a long-lived process keeps the memory of its largest moments (a huge folder's listing
// and page) from staying with it. The C library keeps freed memory for later allocations, and
// after a large block is freed it raises its own thresholds to keep even more; a process that
// lists a huge folder now and then would stay at its largest size, and build the next page
// beside what the last listing left.

// From now on, every block of 4 MiB or more is mapped from the system for itself and unmapped
// when freed, and the free top of a heap goes back once it passes 4 MiB, in every thread's
// heap.
void freeLargeBlocksAtOnce();

// Gives the pages of memory the process has freed back to the system now. Costs a walk over
// the free blocks: call it between steps.
void returnFreeMemory();

} // namespace brevlane
