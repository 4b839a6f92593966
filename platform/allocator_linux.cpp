#include "platform/allocator.h"

#include <malloc.h>

namespace {
// Few enough that the freed memory of an ended stream is reused by the next
// one; enough that stream, render and GUI threads seldom wait on each other
// (small blocks come from each thread's own cache without a lock).
constexpr int MAX_ARENAS = 4;
}  // namespace

void limitAllocatorArenas() { (void)mallopt(M_ARENA_MAX, MAX_ARENAS); }

void returnFreeMemory() { (void)malloc_trim(0); }
