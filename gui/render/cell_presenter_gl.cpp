// The cell presenter on OpenGL: one wxGLContext per canvas in the device's
// share group, NV12 in a GL_R8 luma and a GL_RG8 chroma texture, the picture
// and the area-zoom band drawn as quads in device pixels.
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include "gui/render/cell_presenter.h"

#include <atomic>

#include <wx/glcanvas.h>

#include "gui/diag/gui_log.h"
#include "gui/render/d3d_device.h"
#include "gui/render/gl_cell_draw.h"
#include "gui/render/gl_shared.h"
#include "gui/render/letterbox.h"
#include "gui/render/nv12_rgb.h"
#include "gui/render/present_stats.h"
#include "gui/render/render_threads.h"

namespace {
std::atomic<bool> videoStretchFlag{false};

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

unsigned long canvasVisualId(wxGLCanvas* canvas) {
    const auto* vi = static_cast<const XVisualInfo*>(canvas->GetXVisualInfo());
    return vi ? vi->visualid : 0;
}
}  // namespace

void setVideoStretch(int on) { videoStretchFlag.store(on != 0); }
bool videoStretch() { return videoStretchFlag.load(); }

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
    std::chrono::steady_clock::time_point unshownPosted{};  // when that frame was posted
    int lastWidth = 0;
    int lastHeight = 0;
    bool bandShown = false;
    PixelRect band;                  // client pixels
    bool dimmed = false;
    int blankLoggedWidth = 0;        // size of the last blank present logged
    int blankLoggedHeight = 0;
    // Set when the cell draws on a render thread; null: on the GUI thread.
    std::shared_ptr<ThreadedCell> threaded;

    RecursiveMutex& mutex() { return owner->mutex(); }
    bool checkGeneration();
    bool makeCurrent();
    void releaseObjects();
    bool ensureTextures(int width, int height);
    void render();
    bool onRenderThread();
    bool target(CellTarget& t) const;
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

// True while a render thread draws the cell; a thread that failed hands
// the cell back to the GUI thread.
bool CellPresenter::State::onRenderThread() {
    if (!threaded) return false;
    if (!threaded->failed()) return true;
    threaded->close();
    threaded.reset();
    return false;
}

// The cell's window and size; false while it is not on screen.
bool CellPresenter::State::target(CellTarget& t) const {
    if (!canvas) return false;
    clientPixels(canvas, t.width, t.height, t.scale);
    if (!canvas->IsShownOnScreen()) return false;
    t.window = canvas->GetXWindow();
    return t.window != 0 && t.width > 0 && t.height > 0;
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
    CellDrawing d;
    d.width = width;
    d.height = height;
    d.scale = scale;
    d.vao = vao;
    d.luma = luma;
    d.chroma = chroma;
    d.frameWidth = frameWidth;
    d.frameHeight = frameHeight;
    d.drawFrame = hasFrame && luma && chroma && frameWidth > 0 && frameHeight > 0;
    d.stretch = videoStretch();
    d.bandShown = bandShown;
    d.band = band;
    d.dimmed = dimmed;
    drawCell(owner->shared().video, owner->shared().rect, d);
    const bool drewFrame = d.drawFrame;
    if (!hasFrame) logBlankPresent(width, height);
    canvas->SwapBuffers();
    if (drewFrame && frameUnshown) {
        frameUnshown = false;
        presentStatsFramePresented(unshownPosted);
    }
    checkDeviceLoss();
}

CellPresenter::CellPresenter() : s_(std::make_unique<State>()) {}

CellPresenter::~CellPresenter() { destroy(); }

bool CellPresenter::create(D3DDevice* owner, wxGLCanvas* canvas) {
    if (!owner || !canvas) return false;
    RecursiveMutexLock guard(owner->mutex());
    s_->owner = owner;
    s_->canvas = canvas;
    s_->generation = owner->generation();
    if (!owner->hasDevice()) return false;
    if (!s_->threaded && render_threads::configuredCount() > 0)
        s_->threaded = render_threads::attach(canvasVisualId(canvas));
    CellTarget t;
    if (s_->onRenderThread()) {
        if (s_->target(t)) s_->threaded->redraw(t);
        return true;
    }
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

bool CellPresenter::presentSoftwareFrame(LentPicture picture) {
    if (!s_->owner) return false;
    if (s_->onRenderThread()) {
        CellTarget t;
        return s_->target(t) && s_->threaded->present(t, std::move(picture));
    }
    const int width = picture.width();
    const int height = picture.height();
    RecursiveMutexLock guard(s_->mutex());
    if (!s_->checkGeneration() || !picture) return false;
    if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0) return false;
    if (!s_->makeCurrent()) return false;
    if (!s_->ensureTextures(width, height)) {
        guiLog("[d3d] NV12 textures %dx%d FAILED\n", width, height);
        return false;
    }
    if (s_->frameUnshown) presentStatsFrameDropped();
    uploadNv12(s_->luma, s_->chroma, picture.nv12(), width, height);
    s_->frameUnshown = true;
    s_->unshownPosted = picture.posted();
    s_->frameWidth = width;
    s_->frameHeight = height;
    s_->hasFrame = true;
    // Uploaded: the stream may have its buffer back before the swap.
    picture.giveBack();
    s_->render();
    return true;
}

void CellPresenter::dropFrame() {
    if (!s_->owner) return;
    if (s_->onRenderThread()) {
        s_->threaded->dropFrame();
        return;
    }
    RecursiveMutexLock guard(s_->mutex());
    if (s_->frameUnshown) presentStatsFrameDropped();
    s_->frameUnshown = false;
    s_->hasFrame = false;
}

void CellPresenter::redraw() {
    if (!s_->owner) return;
    if (s_->onRenderThread()) {
        CellTarget t;
        if (s_->target(t)) s_->threaded->redraw(t);
        return;
    }
    RecursiveMutexLock guard(s_->mutex());
    if (s_->checkGeneration()) s_->render();
}

void CellPresenter::resize(int width, int height) {
    if (!s_->owner) return;
    RecursiveMutexLock guard(s_->mutex());
    if (s_->onRenderThread()) {
        CellTarget t;
        if (width > 0 && height > 0 && s_->target(t)) s_->threaded->redraw(t);
        return;
    }
    if (!s_->checkGeneration() || width <= 0 || height <= 0) return;
    s_->lastWidth = width;
    s_->lastHeight = height;
    s_->render();
}

void CellPresenter::setRubberBand(int x0, int y0, int x1, int y1) {
    if (!s_->owner) return;
    RecursiveMutexLock guard(s_->mutex());
    wxSize client = s_->canvas->GetClientSize();
    s_->band = normalisedBand(x0, y0, x1, y1, client.x, client.y);
    s_->bandShown = true;
    if (s_->onRenderThread()) {
        CellTarget t;
        s_->target(t);
        s_->threaded->setBand(t, true, s_->band);
        return;
    }
    if (s_->checkGeneration()) s_->render();
}

void CellPresenter::clearRubberBand() {
    if (!s_->owner) return;
    RecursiveMutexLock guard(s_->mutex());
    if (!s_->bandShown) return;
    s_->bandShown = false;
    if (s_->onRenderThread()) {
        CellTarget t;
        s_->target(t);
        s_->threaded->setBand(t, false, s_->band);
        return;
    }
    if (s_->checkGeneration()) s_->render();
}

void CellPresenter::setDimmed(bool on) {
    if (!s_->owner) return;
    RecursiveMutexLock guard(s_->mutex());
    if (s_->dimmed == on) return;
    s_->dimmed = on;
    if (s_->onRenderThread()) {
        CellTarget t;
        s_->target(t);
        s_->threaded->setDimmed(t, on);
        return;
    }
    if (s_->checkGeneration()) s_->render();
}

bool CellPresenter::readbackRgb(std::vector<uint8_t>& out, int& width, int& height) {
    if (!s_->owner) return false;
    if (s_->onRenderThread()) return s_->threaded->readbackRgb(out, width, height);
    RecursiveMutexLock guard(s_->mutex());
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

bool CellPresenter::shownSize(int& width, int& height) const {
    if (!s_->owner) return false;
    if (s_->threaded && !s_->threaded->failed()) return s_->threaded->shownSize(width, height);
    RecursiveMutexLock guard(s_->mutex());
    if (!s_->hasFrame || s_->frameWidth <= 0 || s_->frameHeight <= 0) return false;
    width = s_->frameWidth;
    height = s_->frameHeight;
    return true;
}

void CellPresenter::destroy() {
    if (!s_->owner) return;
    if (s_->threaded) {
        s_->threaded->close();
        s_->threaded.reset();
    }
    RecursiveMutexLock guard(s_->mutex());
    s_->releaseObjects();
    s_->canvas = nullptr;
    D3DDevice* owner = s_->owner;
    s_->owner = nullptr;
    (void)owner;
}

bool CellPresenter::hasFrame() const {
    if (s_->threaded && !s_->threaded->failed()) return s_->threaded->hasFrame();
    return s_->hasFrame;
}
