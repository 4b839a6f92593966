#pragma once
// Whether a frame changes the picture shape a camera's cell is laid out for.
// Frames scaled down to their cell are rounded to even sizes, so a frame of
// the same stream may be up to 2 pixels off in either direction without its
// shape having changed; only a shape outside that reach counts.

// aspect: the shape known so far (width / height; 0 when none is known yet).
inline bool aspectDiffers(float aspect, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (aspect <= 0.0f) return true;
    constexpr int SLACK = 2;
    const float lowest = static_cast<float>(width - SLACK) / static_cast<float>(height + SLACK);
    const float highest = height > SLACK ? static_cast<float>(width + SLACK) / static_cast<float>(height - SLACK)
                                         : static_cast<float>(width + SLACK);
    return aspect < lowest || aspect > highest;
}
