#include "core/platform/FreeMemory.h"

#include <malloc.h>

namespace brevlane {

namespace {

// Set by hand, the thresholds are no longer raised. Below this size (the page of a folder of
// up to some 15,000 entries, its listing) blocks stay with the C library, which hands them out
// again at once: mapping every block from 128 KiB up made a run over folders of 1,000 entries
// some 8 % slower.
constexpr int largeBlock = 4 * 1024 * 1024;

} // namespace

void freeLargeBlocksAtOnce() {
    ::mallopt(M_MMAP_THRESHOLD, largeBlock);
    ::mallopt(M_TRIM_THRESHOLD, largeBlock);
}

void returnFreeMemory() {
    // Every heap: free blocks in its middle as well as at its top.
    ::malloc_trim(0);
}

} // namespace brevlane
