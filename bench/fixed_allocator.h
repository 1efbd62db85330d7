// glibc moves its mmap and trim thresholds with the sizes freed so far, so whether a load's
// large buffers come back as fresh pages (a page fault every 4 KB) depends on what ran before
// it: a benchmark run alone and the same benchmark after others can differ by several times.
// Fixed thresholds make repeated work reuse its memory, whatever ran first.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench_alloc {

inline void FixThresholds() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace bench_alloc
