/*
 * Draws one cell into the current GL context. It clears to black, draws the NV12 picture as a
 * letterboxed or stretched quad whose shader samples a luma and a chroma texture, and can then lay
 * a translucent black dim layer and the area-zoom band on top. Each quad is placed through
 * constant vertex attributes (its rectangle in NDC, its colour) and drawn as four strip vertices
 * with the caller's empty VAO bound. makePlaneTexture and uploadNv12 fill the two planes from one
 * contiguous NV12 buffer, and resetStatus asks the driver whether the context was lost.
 */
#include <epoxy/gl.h>

#include "gui/render/gl_cell_draw.h"

#include <cstddef>
#include <cstdint>

#include "gui/render/letterbox.h"

namespace {
constexpr float BAND_RGB[3] = {0.16f, 0.55f, 0.87f};
constexpr float BAND_ALPHA = 0.90f;
constexpr float BAND_INNER_ALPHA = 0.28f;
// A dimmed picture keeps this share of its brightness.
constexpr float DIM_KEEP = 0.35f;

// The aspect is width over height, so 1920x1080 gives 1.78. A frame of height 0 gives 0.
void drawVideo(const VideoProgram& p, const CellDrawing& d) {
    const float aspect =
        d.frameHeight > 0 ? static_cast<float>(d.frameWidth) / static_cast<float>(d.frameHeight) : 0.0f;
    PixelRect r = letterboxRect(static_cast<float>(d.width), static_cast<float>(d.height), aspect, d.stretch);
    // A zero-size rectangle skips the draw and leaves the black clear.
    if (r.width <= 0 || r.height <= 0) return;
    NdcRect ndc = toNdc(r, static_cast<float>(d.width), static_cast<float>(d.height));
    glUseProgram(p.id);
    glVertexAttrib4f(ATTRIB_RECT, ndc.x0, ndc.y0, ndc.x1, ndc.y1);
    glVertexAttrib2f(ATTRIB_UV_SCALE, 1.0f, 1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.luma);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, d.chroma);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Unit 1 is unbound, then unit 0, and unit 0 is left active, so later binds to GL_TEXTURE_2D
    // by uploads and readback land on unit 0.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void drawBandQuad(const PixelRect& r, int width, int height, float alpha) {
    NdcRect ndc = toNdc(r, static_cast<float>(width), static_cast<float>(height));
    glVertexAttrib4f(ATTRIB_RECT, ndc.x0, ndc.y0, ndc.x1, ndc.y1);
    glVertexAttrib4f(ATTRIB_COLOR, BAND_RGB[0], BAND_RGB[1], BAND_RGB[2], alpha);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Black over the whole cell at the opacity that leaves DIM_KEEP of the picture.
void drawDim(const RectProgram& p, const CellDrawing& d) {
    glEnable(GL_BLEND);
    // Colour blends by the quad's alpha. The alpha factors keep the framebuffer's alpha at 1 over
    // the opaque clear: a + 1·(1 − a) = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(p.id);
    const NdcRect ndc = toNdc({0, 0, static_cast<float>(d.width), static_cast<float>(d.height)},
                              static_cast<float>(d.width), static_cast<float>(d.height));
    glVertexAttrib4f(ATTRIB_RECT, ndc.x0, ndc.y0, ndc.x1, ndc.y1);
    // The alpha is 0.65, so each channel keeps 0.35 of its value; for example 200 becomes 70.
    glVertexAttrib4f(ATTRIB_COLOR, 0.0f, 0.0f, 0.0f, 1.0f - DIM_KEEP);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);
}

void drawBand(const RectProgram& p, const CellDrawing& d) {
    // The band is kept in client pixels and is scaled to device pixels here. A band at x 10 with
    // scale 2 starts at device x 20.
    const float s = static_cast<float>(d.scale);
    const PixelRect& band = d.band;
    PixelRect outer{band.x * s, band.y * s, band.width * s, band.height * s};
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(p.id);
    drawBandQuad(outer, d.width, d.height, BAND_ALPHA);
    if (bandHasInnerPass(band)) {
        PixelRect inner = insetBand(band);
        drawBandQuad({inner.x * s, inner.y * s, inner.width * s, inner.height * s}, d.width, d.height,
                     BAND_INNER_ALPHA);
    }
    glDisable(GL_BLEND);
}
}  // namespace

// The dim layer needs a frame, so an empty cell stays plain black. The band is drawn last, so it
// is never dimmed.
void drawCell(const VideoProgram& video, const RectProgram& rect, const CellDrawing& d) {
    glViewport(0, 0, d.width, d.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindVertexArray(d.vao);
    if (d.drawFrame) drawVideo(video, d);
    if (d.drawFrame && d.dimmed) drawDim(rect, d);
    if (d.bandShown) drawBand(rect, d);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Storage is allocated with no data, and uploadNv12 fills it later. The texture has linear
// filtering, clamped edges and a single level.
GLuint makePlaneTexture(GLint format, int width, int height) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // R8 holds one byte per texel for luma, and RG8 holds two for the interleaved chroma pair.
    GLenum layout = format == GL_R8 ? GL_RED : GL_RG;
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, layout, GL_UNSIGNED_BYTE, nullptr);
    return tex;
}

// It expects tightly packed NV12: width·height luma bytes, then (width/2)·(height/2) chroma pairs.
// For 640x480 that is 307200 bytes, then 153600 bytes. Alignment 1 and row length 0 make GL read
// rows with no padding.
void uploadNv12(GLuint luma, GLuint chroma, const uint8_t* nv12, int width, int height) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, luma);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, nv12);
    glBindTexture(GL_TEXTURE_2D, chroma);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width / 2, height / 2, GL_RG, GL_UNSIGNED_BYTE,
                    nv12 + static_cast<size_t>(width) * height);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// GL 4.5 or KHR_robustness gives the unsuffixed query, and older drivers give the ARB one. Without
// either, a reset cannot be detected and no error is returned.
GLenum resetStatus() {
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness")) return glGetGraphicsResetStatus();
    if (epoxy_has_gl_extension("GL_ARB_robustness")) return glGetGraphicsResetStatusARB();
    return GL_NO_ERROR;
}
