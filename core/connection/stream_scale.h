#pragma once
// What size a stream thread converts its frames to. The GUI tells the core the
// pixel size of each camera's cell; a frame larger than its cell is scaled
// down in the NV12 conversion to fit the cell (never up), keeping its aspect
// and even sizes. While the GUI wants full-size frames of a camera (a
// snapshot is pending), its frames keep the stream's own size.

#include <cstdint>

struct FrameSize {
    int width = 0, height = 0;
    bool operator==(const FrameSize&) const = default;
};

// The size a frame of size `frame` (even sizes) is converted to for a cell of
// size `cell`: the largest even size that fits the cell with the frame's
// aspect, at least 2x2; the frame's own size when the cell is 0 in either
// direction, not smaller than the frame, or when the fitted size would keep
// more than a quarter of the frame's pixels.
FrameSize scaledFrameSize(FrameSize frame, FrameSize cell);

// Any thread. The camera's cell in pixels; 0 x 0 means full size. Cameras
// out of range are ignored.
void setCellSize(int camera, int width, int height);
// Any thread. While on, the camera's frames keep the stream's full size.
void setFullSizeWanted(int camera, bool on);

struct SizeWish {
    FrameSize cell;         // 0 x 0: full size
    bool fullSize = false;  // a full-size frame is wanted
};
// Any thread. What the GUI last asked for the camera (the cell 0 x 0 when the
// environment says HV_SCALE_TO_CELL=0).
SizeWish sizeWishOf(int camera);
