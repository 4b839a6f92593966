#pragma once
// NV12 (limited-range BT.709) to RGB: the constants the video shader uses, the
// same maths on the CPU, and the integer conversion of snapshots.
#include <cstdint>
#include <string>
#include <vector>

namespace nv12 {
// Y = LUMA_SCALE x (y - LUMA_OFFSET), U = cb - 0.5, V = cr - 0.5 (all 0..1).
constexpr float LUMA_SCALE = 1.164383f;
constexpr float LUMA_OFFSET = 0.0625f;
constexpr float CHROMA_OFFSET = 0.5f;
constexpr float R_FROM_V = 1.792741f;
constexpr float G_FROM_U = 0.213249f;
constexpr float G_FROM_V = 0.532909f;
constexpr float B_FROM_U = 2.112402f;
}  // namespace nv12

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

// What the shader computes for one sample, rounded to 8 bits.
Rgb8 shaderYuvToRgb(uint8_t y, uint8_t cb, uint8_t cr);
// The snapshot conversion (integer, 8-bit fixed point).
Rgb8 snapshotYuvToRgb(uint8_t y, uint8_t cb, uint8_t cr);

// Converts an NV12 picture (luma rows of pitch bytes, then the interleaved
// chroma rows of pitch bytes) into packed top-down RGB triples.
void nv12ToRgb(const uint8_t* nv12, int pitch, int width, int height, std::vector<uint8_t>& out);

// GLSL 330 fragment shader text of the video pass, built from the constants above.
std::string videoFragmentShaderSource();
