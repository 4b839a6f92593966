// The cell presenter on OpenGL: one wxGLContext per canvas in the device's
// share group, NV12 in a GL_R8 luma and a GL_RG8 chroma texture, the picture
// and the area-zoom band drawn as quads in device pixels.
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include "gui/render/cell_presenter.h"

#include <wx/glcanvas.h>

#include "gui/diag/gui_log.h"
#include "gui/render/d3d_device.h"
#include "gui/render/gl_shared.h"
#include "gui/render/letterbox.h"
#include "gui/render/nv12_rgb.h"
#include "gui/render/present_stats.h"

namespace {
constexpr float BAND_RGB[3] = {0.16f, 0.55f, 0.87f};
constexpr float BAND_ALPHA = 0.90f;
constexpr float BAND_INNER_ALPHA = 0.28f;

bool videoStretchFlag = false;

// Device pixels of the canvas's client area.
void clientPixels(wxGLCanvas* canvas, int& width, int& height, double& scale) {
    wxSize size = canvas->GetClientSize();
    scale = canvas->GetContentScaleFactor();
    width = static_cast<int>(size.x * scale);
    height = static_cast<int>(size.y * scale);
}

void setSwapIntervalZero(wxGLCanvas* canvas) {
    Display* display = wxGetX11Display();
    if (!display) return;
    int screen = DefaultScreen(display);
    if (epoxy_has_glx_extension(display, screen, "GLX_EXT_swap_control")) {
        glXSwapIntervalEXT(display, static_cast<GLXDrawable>(canvas->GetXWindow()), 0);
    } else if (epoxy_has_glx_extension(display, screen, "GLX_MESA_swap_control")) {
        glXSwapIntervalMESA(0);
    }
}

// GL_NO_ERROR, or the reset status of the current context after a loss.
GLenum resetStatus() {
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness")) return glGetGraphicsResetStatus();
    if (epoxy_has_gl_extension("GL_ARB_robustness")) return glGetGraphicsResetStatusARB();
    return GL_NO_ERROR;
}

GLuint makePlaneTexture(GLint format, int width, int height) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    GLenum layout = format == GL_R8 ? GL_RED : GL_RG;
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, layout, GL_UNSIGNED_BYTE, nullptr);
    return tex;
}
}  // namespace

void setVideoStretch(int on) { videoStretchFlag = on != 0; }
bool videoStretch() { return videoStretchFlag; }

struct CellPresenter::State {
    D3DDevice* owner = nullptr;
    wxGLCanvas* canvas = nullptr;
    wxGLContext* context = nullptr;  // owned; made on the first shown render
    uint32_t generation = 0;
    bool contextFailed = false;      // logged once per generation
    GLuint vao = 0;
    GLuint luma = 0;                 // GL_R8, frame size
    GLuint chroma = 0;               // GL_RG8, half size
    int textureWidth = 0;
    int textureHeight = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool hasFrame = false;
    bool frameUnshown = false;       // uploaded, not yet presented (benchmark counters)
    int lastWidth = 0;
    int lastHeight = 0;
    bool bandShown = false;
    PixelRect band;                  // client pixels
    int blankLoggedWidth = 0;        // size of the last blank present logged
    int blankLoggedHeight = 0;

    std::recursive_mutex& mutex() { return owner->mutex(); }
    bool checkGeneration();
    bool makeCurrent();
    void releaseObjects();
    bool ensureTextures(int width, int height);
    void upload(const uint8_t* nv12, int width, int height);
    void render();
    void drawVideo(int width, int height);
    void drawBand(int width, int height, double scale);
    void drawBandQuad(const PixelRect& r, int width, int height, float alpha);
    void checkDeviceLoss();
    void logBlankPresent(int width, int height);
    void announceGl();
};

// One line per device generation naming the GL implementation in use.
void CellPresenter::State::announceGl() {
    GlShared& shared = owner->shared();
    if (shared.announced) return;
    shared.announced = true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    guiLog("[d3d] OpenGL %s on %s (%s context)\n", version ? version : "?", renderer ? renderer : "?",
           owner->robust() ? "robust" : "plain");
}

// Every paint of an empty cell presents blank; the line is written once per
// cell and size, so a grid of empty cells does not flood the log.
void CellPresenter::State::logBlankPresent(int width, int height) {
    if (width == blankLoggedWidth && height == blankLoggedHeight) return;
    blankLoggedWidth = width;
    blankLoggedHeight = height;
    guiLog("[d3d] blank present %.0fx%.0f\n", static_cast<double>(width), static_cast<double>(height));
}

// Forgets every GL object. Textures go to the group's orphan list (they can
// only be deleted with a context current, and the canvas may be hidden or
// already half destroyed); the context and its VAO die together.
void CellPresenter::State::releaseObjects() {
    if (owner && owner->generation() == generation) {
        if (luma) owner->shared().orphanTextures.push_back(luma);
        if (chroma) owner->shared().orphanTextures.push_back(chroma);
    }
    luma = chroma = 0;
    vao = 0;
    textureWidth = textureHeight = 0;
    delete context;
    context = nullptr;
    contextFailed = false;
    hasFrame = false;
}

bool CellPresenter::State::checkGeneration() {
    if (!owner) return false;
    // A recreation that failed is tried again from here, now and then.
    if (!owner->hasDevice() && !owner->recoverIfLost(canvas)) return false;
    if (generation == owner->generation()) return true;
    guiLog("[d3d] cell rebuild for device generation %u\n", owner->generation());
    // The old group is gone: its names are not ours to delete any more.
    luma = chroma = 0;
    releaseObjects();
    generation = owner->generation();
    return true;
}

// Makes the cell's context current, creating it and its GL objects on the
// first call for a canvas that is shown on screen.
bool CellPresenter::State::makeCurrent() {
    if (!canvas || !canvas->IsShownOnScreen()) return false;
    if (!context) {
        if (contextFailed) return false;
        context = owner->createCellContext(canvas);
        if (!context) {
            contextFailed = true;
            guiLog("[d3d] createSwapChain FAILED\n");
            return false;
        }
    }
    if (!canvas->SetCurrent(*context)) return false;
    if (!vao) {
        if (!owner->shared().ensurePrograms()) {
            guiLog("[d3d] createShaders FAILED\n");
            delete context;
            context = nullptr;
            contextFailed = true;
            return false;
        }
        setSwapIntervalZero(canvas);
        glGenVertexArrays(1, &vao);
        announceGl();
    }
    owner->shared().deleteOrphans();
    return true;
}

bool CellPresenter::State::ensureTextures(int width, int height) {
    if (luma && chroma && width == textureWidth && height == textureHeight) return true;
    GLuint old[2] = {luma, chroma};
    glDeleteTextures(2, old);
    luma = makePlaneTexture(GL_R8, width, height);
    chroma = makePlaneTexture(GL_RG8, width / 2, height / 2);
    textureWidth = width;
    textureHeight = height;
    return glGetError() == GL_NO_ERROR;
}

void CellPresenter::State::upload(const uint8_t* nv12, int width, int height) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, luma);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, nv12);
    glBindTexture(GL_TEXTURE_2D, chroma);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width / 2, height / 2, GL_RG, GL_UNSIGNED_BYTE,
                    nv12 + static_cast<size_t>(width) * height);
}

void CellPresenter::State::drawVideo(int width, int height) {
    const VideoProgram& p = owner->shared().video;
    PixelRect r = letterboxRect(static_cast<float>(width), static_cast<float>(height), frameWidth, frameHeight,
                                videoStretchFlag);
    if (r.width <= 0 || r.height <= 0) return;
    NdcRect ndc = toNdc(r, static_cast<float>(width), static_cast<float>(height));
    glUseProgram(p.id);
    glVertexAttrib4f(ATTRIB_RECT, ndc.x0, ndc.y0, ndc.x1, ndc.y1);
    glVertexAttrib2f(ATTRIB_UV_SCALE, 1.0f, 1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, luma);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, chroma);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void CellPresenter::State::drawBandQuad(const PixelRect& r, int width, int height, float alpha) {
    NdcRect ndc = toNdc(r, static_cast<float>(width), static_cast<float>(height));
    glVertexAttrib4f(ATTRIB_RECT, ndc.x0, ndc.y0, ndc.x1, ndc.y1);
    glVertexAttrib4f(ATTRIB_COLOR, BAND_RGB[0], BAND_RGB[1], BAND_RGB[2], alpha);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CellPresenter::State::drawBand(int width, int height, double scale) {
    float s = static_cast<float>(scale);
    PixelRect outer{band.x * s, band.y * s, band.width * s, band.height * s};
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(owner->shared().rect.id);
    drawBandQuad(outer, width, height, BAND_ALPHA);
    if (bandHasInnerPass(band)) {
        PixelRect inner = insetBand(band);
        drawBandQuad({inner.x * s, inner.y * s, inner.width * s, inner.height * s}, width, height, BAND_INNER_ALPHA);
    }
    glDisable(GL_BLEND);
}

void CellPresenter::State::checkDeviceLoss() {
    GLenum status = resetStatus();
    if (status == GL_NO_ERROR) return;
    if (owner->recreate(canvas)) checkGeneration();
}

// Draws and presents (caller holds the device mutex).
void CellPresenter::State::render() {
    int width = 0;
    int height = 0;
    double scale = 1.0;
    clientPixels(canvas, width, height, scale);
    if (width <= 0 || height <= 0) return;
    if (!makeCurrent()) return;
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindVertexArray(vao);
    bool drewFrame = hasFrame && luma && chroma && frameWidth > 0 && frameHeight > 0;
    if (drewFrame) drawVideo(width, height);
    if (bandShown) drawBand(width, height, scale);
    glBindVertexArray(0);
    glUseProgram(0);
    if (!hasFrame) logBlankPresent(width, height);
    canvas->SwapBuffers();
    if (drewFrame && frameUnshown) {
        frameUnshown = false;
        presentStatsFramePresented();
    }
    checkDeviceLoss();
}

CellPresenter::CellPresenter() : s_(std::make_unique<State>()) {}

CellPresenter::~CellPresenter() { destroy(); }

bool CellPresenter::create(D3DDevice* owner, wxGLCanvas* canvas) {
    if (!owner || !canvas) return false;
    std::lock_guard<std::recursive_mutex> guard(owner->mutex());
    s_->owner = owner;
    s_->canvas = canvas;
    s_->generation = owner->generation();
    if (!owner->hasDevice()) return false;
    s_->render();
    return true;
}

bool CellPresenter::presentHardwareFrame(void* texture, int slice, int width, int height) {
    (void)texture;
    (void)slice;
    (void)width;
    (void)height;
    // Decoded surfaces reach this platform as NV12 copies (software frames).
    return false;
}

bool CellPresenter::presentSoftwareFrame(const uint8_t* nv12, int width, int height) {
    if (!s_->owner) return false;
    std::lock_guard<std::recursive_mutex> guard(s_->mutex());
    if (!s_->checkGeneration() || !nv12) return false;
    if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0) return false;
    if (!s_->makeCurrent()) return false;
    if (!s_->ensureTextures(width, height)) {
        guiLog("[d3d] NV12 textures %dx%d FAILED\n", width, height);
        return false;
    }
    if (s_->frameUnshown) presentStatsFrameDropped();
    s_->upload(nv12, width, height);
    s_->frameUnshown = true;
    s_->frameWidth = width;
    s_->frameHeight = height;
    s_->hasFrame = true;
    s_->render();
    return true;
}

void CellPresenter::dropFrame() {
    if (!s_->owner) return;
    std::lock_guard<std::recursive_mutex> guard(s_->mutex());
    if (s_->frameUnshown) presentStatsFrameDropped();
    s_->frameUnshown = false;
    s_->hasFrame = false;
}

void CellPresenter::redraw() {
    if (!s_->owner) return;
    std::lock_guard<std::recursive_mutex> guard(s_->mutex());
    if (s_->checkGeneration()) s_->render();
}

void CellPresenter::resize(int width, int height) {
    if (!s_->owner) return;
    std::lock_guard<std::recursive_mutex> guard(s_->mutex());
    if (!s_->checkGeneration() || width <= 0 || height <= 0) return;
    s_->lastWidth = width;
    s_->lastHeight = height;
    s_->render();
}

void CellPresenter::setRubberBand(int x0, int y0, int x1, int y1) {
    if (!s_->owner) return;
    std::lock_guard<std::recursive_mutex> guard(s_->mutex());
    wxSize client = s_->canvas->GetClientSize();
    s_->band = normalisedBand(x0, y0, x1, y1, client.x, client.y);
    s_->bandShown = true;
    if (s_->checkGeneration()) s_->render();
}

void CellPresenter::clearRubberBand() {
    if (!s_->owner) return;
    std::lock_guard<std::recursive_mutex> guard(s_->mutex());
    if (!s_->bandShown) return;
    s_->bandShown = false;
    if (s_->checkGeneration()) s_->render();
}

bool CellPresenter::readbackRgb(std::vector<uint8_t>& out, int& width, int& height) {
    if (!s_->owner) return false;
    std::lock_guard<std::recursive_mutex> guard(s_->mutex());
    State& s = *s_;
    if (!s.checkGeneration() || !s.hasFrame || s.frameWidth <= 0 || s.frameHeight <= 0) return false;
    if (!s.luma || !s.chroma || !s.makeCurrent()) return false;
    int w = s.frameWidth;
    int h = s.frameHeight;
    std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 3 / 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, s.luma);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, picture.data());
    glBindTexture(GL_TEXTURE_2D, s.chroma);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_UNSIGNED_BYTE, picture.data() + static_cast<size_t>(w) * h);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) return false;
    nv12ToRgb(picture.data(), w, w, h, out);
    width = w;
    height = h;
    guiLog("[d3d] snapshot: %dx%d readback ok, pitch=%u\n", w, h, static_cast<unsigned>(w));
    return true;
}

void CellPresenter::destroy() {
    if (!s_->owner) return;
    std::lock_guard<std::recursive_mutex> guard(s_->mutex());
    s_->releaseObjects();
    s_->canvas = nullptr;
    D3DDevice* owner = s_->owner;
    s_->owner = nullptr;
    (void)owner;
}

bool CellPresenter::hasFrame() const { return s_->hasFrame; }
