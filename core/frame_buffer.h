#pragma once
// Software-decoded pictures handed to the GUI: allocated by the stream that
// makes them, freed by on_release_buffer. Both sides use these two functions.
#include <cstddef>

#include "core/runtime_records.h"

// A holder with len bytes of picture storage (uninitialised); null when memory runs out.
FrameBuffer* newFrameBuffer(std::size_t len);
// Frees the picture bytes (when len is not 0) and the holder; null does nothing.
void freeFrameBuffer(FrameBuffer* buffer);
