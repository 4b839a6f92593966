#include "platform/allocator.h"

#include <malloc.h>

namespace {
// Few enough that the freed memory of an ended stream is reused by the next
// one (with the trim after each freed stream: 20 focus-view round trips grew
// the resident size by 3.4 MB at 16 arenas, by 34 MB without a cap); enough
// that a wall's stream threads seldom wait on each other's arena locks (at 4
// arenas a 64-camera wall spent 10-20 % more CPU per presented frame).
constexpr int MAX_ARENAS = 16;
}  // namespace

void limitAllocatorArenas() { (void)mallopt(M_ARENA_MAX, MAX_ARENAS); }

void returnFreeMemory() { (void)malloc_trim(0); }
