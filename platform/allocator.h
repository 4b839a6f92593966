#pragma once
// The C library's allocator, set for a program whose stream threads come and
// go: every switch of a stream (the focus view and back) starts new threads
// with their decoder and frames and ends old ones.

// Once, first thing in main, before any thread: caps the allocator's arenas.
// With one arena per new thread, each ended stream left its freed frames and
// decoder buffers in an arena of its own that later threads did not reuse,
// and the resident size grew with every switch.
void limitAllocatorArenas();

// Hands the free pages the allocator holds back to the system (after a
// stream's buffers were freed). Any thread; never needed for correctness.
void returnFreeMemory();
