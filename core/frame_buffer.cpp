/*
 * Allocates and frees FrameBuffer holders and their picture bytes with nothrow new, reporting a
 * failed allocation as null.
 */
#include "core/frame_buffer.h"

#include <new>

FrameBuffer* newFrameBuffer(std::size_t len) {
    auto* buffer = new (std::nothrow) FrameBuffer();
    if (!buffer) return nullptr;
    // With len 0 no bytes are allocated, and freeFrameBuffer uses len to skip delete[].
    if (len != 0) {
        buffer->data = new (std::nothrow) uint8_t[len];
        // The holder is freed when its bytes cannot be had, so nothing is left allocated.
        if (!buffer->data) {
            delete buffer;
            return nullptr;
        }
    }
    buffer->len = len;
    return buffer;
}

void freeFrameBuffer(FrameBuffer* buffer) {
    if (!buffer) return;
    if (buffer->len != 0) delete[] buffer->data;
    delete buffer;
}
