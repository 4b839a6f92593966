#include "core/connection/stream_scale.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "boundary/limits.h"
#include "platform/env_knobs.h"

namespace {

constexpr int MAX_SIDE = 1 << 15;

// One camera's wish, written by the GUI thread and read by its stream thread;
// each field is an atomic of its own (a size is one packed word).
struct Wish {
    std::atomic<uint32_t> cell{0};  // width << 16 | height
    std::atomic<bool> fullSize{false};
};

std::array<Wish, MAX_CAMERAS>& wishes() {
    static std::array<Wish, MAX_CAMERAS> table;
    return table;
}

bool inRange(int camera) { return camera >= 0 && camera < MAX_CAMERAS; }

// HV_SCALE_TO_CELL=0 keeps every frame at full size (to compare in benchmarks).
bool scalingOn() {
    static const bool on = envFlag("HV_SCALE_TO_CELL", true);
    return on;
}

int evenAtLeastTwo(int64_t v) { return static_cast<int>(std::max<int64_t>(2, v & ~int64_t{1})); }

// num / den rounded to the nearest even number.
int64_t nearestEven(int64_t num, int64_t den) { return (num + den) / (2 * den) * 2; }

}  // namespace

FrameSize scaledFrameSize(FrameSize frame, FrameSize cell) {
    if (cell.width <= 0 || cell.height <= 0 || frame.width <= 0 || frame.height <= 0) return frame;
    if (cell.width >= frame.width && cell.height >= frame.height) return frame;
    const int64_t fw = frame.width, fh = frame.height;
    // The side that bounds the picture takes the cell's size (made even); the
    // other follows the frame's shape, rounded to the nearest even size that
    // still fits the cell.
    const int64_t maxW = std::min<int64_t>(cell.width, fw) & ~int64_t{1};
    const int64_t maxH = std::min<int64_t>(cell.height, fh) & ~int64_t{1};
    int64_t w = 0, h = 0;
    if (fw * cell.height <= int64_t{cell.width} * fh) {
        h = maxH;
        w = std::min(nearestEven(fw * h, fh), maxW);
    } else {
        w = maxW;
        h = std::min(nearestEven(fh * w, fw), maxH);
    }
    const FrameSize out{evenAtLeastTwo(w), evenAtLeastTwo(h)};
    // Scaling costs more in the conversion than it saves in the upload unless
    // it leaves at most a quarter of the pixels (measured with the wall
    // benchmark: 640x360 into 480x270 cells was slower scaled).
    if (int64_t{out.width} * out.height * 4 > fw * fh) return frame;
    return out;
}

void setCellSize(int camera, int width, int height) {
    if (!inRange(camera)) return;
    const uint32_t w = static_cast<uint32_t>(std::clamp(width, 0, MAX_SIDE - 1));
    const uint32_t h = static_cast<uint32_t>(std::clamp(height, 0, MAX_SIDE - 1));
    wishes()[static_cast<size_t>(camera)].cell.store(w << 16 | h);
}

void setFullSizeWanted(int camera, bool on) {
    if (!inRange(camera)) return;
    wishes()[static_cast<size_t>(camera)].fullSize.store(on);
}

SizeWish sizeWishOf(int camera) {
    if (!inRange(camera)) return {};
    const Wish& w = wishes()[static_cast<size_t>(camera)];
    const uint32_t packed = scalingOn() ? w.cell.load() : 0;
    return {{static_cast<int>(packed >> 16), static_cast<int>(packed & 0xFFFF)}, w.fullSize.load()};
}
