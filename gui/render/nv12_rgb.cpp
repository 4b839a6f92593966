/*
 * Converts limited-range NV12 samples to RGB in two ways. The float path mirrors the video shader,
 * whose GLSL text is generated from the same nv12 constants, so the two use the same coefficients.
 * The integer fixed-point path converts whole pictures for snapshots.
 */
#include "gui/render/nv12_rgb.h"

#include <algorithm>
#include <cmath>

#include "platform/float_text.h"

namespace {
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

std::string glslFloat(float v) {
    std::string s = formatFloatShortest(v);
    // Keeps every constant a float literal in the GLSL text: shortest text such as "1" becomes
    // "1.0", while text that already has a point or an exponent is left as it is.
    if (s.find('.') == std::string::npos && s.find('e') == std::string::npos) s += ".0";
    return s;
}
}  // namespace

Rgb8 shaderYuvToRgb(uint8_t y, uint8_t cb, uint8_t cr) {
    using namespace nv12;
    float Y = LUMA_SCALE * (y / 255.0f - LUMA_OFFSET);
    float U = cb / 255.0f - CHROMA_OFFSET;
    float V = cr / 255.0f - CHROMA_OFFSET;
    return {toByte(Y + R_FROM_V * V), toByte(Y - G_FROM_U * U - G_FROM_V * V), toByte(Y + B_FROM_U * U)};
}

Rgb8 snapshotYuvToRgb(uint8_t y, uint8_t cb, uint8_t cr) {
    // Luma below 16 is raised to 16, so footroom samples convert the same as 16; each channel is a
    // weighted sum that is shifted right by 8 and clamped to 0..255.
    int yc = std::max<int>(y, 16) * 298;
    int vc = static_cast<int>(cr) - 128;
    int u = cb;
    return {clampByte((yc + 459 * vc - 4640) >> 8), clampByte((yc - 55 * u - 136 * vc + 2400) >> 8),
            clampByte((yc + 541 * u - 73888) >> 8)};
}

void nv12ToRgb(const uint8_t* nv12, int pitch, int width, int height, std::vector<uint8_t>& out) {
    // The output is packed with no row padding: width * 3 bytes per row, top row first.
    out.resize(static_cast<size_t>(width) * height * 3);
    // The chroma plane starts after height luma rows of pitch bytes, and each chroma row serves
    // two picture rows through r / 2.
    const uint8_t* chroma = nv12 + static_cast<size_t>(pitch) * height;
    uint8_t* dst = out.data();
    for (int r = 0; r < height; ++r) {
        const uint8_t* luma = nv12 + static_cast<size_t>(r) * pitch;
        const uint8_t* uv = chroma + static_cast<size_t>(r / 2) * pitch;
        for (int c = 0; c < width; ++c) {
            // Each interleaved cb, cr pair covers two columns, so columns 4 and 5 both read uv[4]
            // as cb and uv[5] as cr.
            int even = c & ~1;
            Rgb8 px = snapshotYuvToRgb(luma[c], uv[even], uv[even + 1]);
            *dst++ = px.r;
            *dst++ = px.g;
            *dst++ = px.b;
        }
    }
}

std::string videoFragmentShaderSource() {
    using namespace nv12;
    // The chroma texture's r and g channels are cb and cr, so c.x and c.y play the roles of U and
    // V in shaderYuvToRgb.
    return "#version 330 core\n"
           "in vec2 tex_coord;\n"
           "out vec4 frag_color;\n"
           "uniform sampler2D luma_plane;\n"
           "uniform sampler2D chroma_plane;\n"
           "void main() {\n"
           "    float Y = " + glslFloat(LUMA_SCALE) + " * (texture(luma_plane, tex_coord).r - " +
           glslFloat(LUMA_OFFSET) + ");\n"
           "    vec2 c = texture(chroma_plane, tex_coord).rg - vec2(" + glslFloat(CHROMA_OFFSET) + ");\n"
           "    float R = Y + " + glslFloat(R_FROM_V) + " * c.y;\n"
           "    float G = Y - " + glslFloat(G_FROM_U) + " * c.x - " + glslFloat(G_FROM_V) + " * c.y;\n"
           "    float B = Y + " + glslFloat(B_FROM_U) + " * c.x;\n"
           "    frag_color = vec4(clamp(vec3(R, G, B), 0.0, 1.0), 1.0);\n"
           "}\n";
}
