#pragma once
// One decoded frame on its way from a stream thread to the main window. The
// payload returns its frame to the core exactly once: explicitly, or from its
// destructor when it was never delivered. Whether the frame is a hardware
// frame is an explicit flag, never inferred from which pointer is set.

#include <chrono>
#include <cstdint>
#include <string>

#include "boundary/core_callbacks.h"
#include "gui/render/lent_picture.h"

struct FramePayload {
    int camera = -1;
    StreamState* owner = nullptr;
    void* frame = nullptr;  // AVFrame* (hardware) or FrameBuffer* (software)
    void* texture = nullptr;
    const uint8_t* nv12 = nullptr;
    int slice = 0;
    int width = 0;
    int height = 0;
    bool newStream = false;
    bool fullSize = false;  // at the stream's own size, not scaled down to the cell
    bool hardware = false;
    // When the core posted it (after decoding and conversion): the age of a
    // presented frame is counted from here.
    std::chrono::steady_clock::time_point posted{};

    FramePayload() = default;
    FramePayload(const FramePayload&) = delete;
    FramePayload& operator=(const FramePayload&) = delete;
    ~FramePayload();

    // Hands the frame back through the matching release entry point (once).
    void giveBack();
    // The frame now belongs to a cell; the payload no longer returns it.
    void handOver() { done_ = true; }
    // The software picture lent to a cell: from here the returned picture, not
    // the payload, gives the buffer back (empty when it was settled already).
    LentPicture lend();
    bool settled() const { return done_; }

private:
    bool done_ = false;
};

// Returns a frame through on_release_frame / on_release_buffer.
void releaseFrameToCore(bool hardware, int camera, StreamState* owner, void* frame);

struct StatusPayload {
    int camera = -1;
    std::string text;
};
