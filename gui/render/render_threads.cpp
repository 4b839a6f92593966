// Render threads on GLX: one X connection, one context (OpenGL 3.3 core, of
// the canvases' visual) and one VAO per thread; the thread makes its context
// current on each of its cells' windows in turn. Each cell keeps its own
// plane textures in its thread's context.
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include "gui/render/render_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>

#include <wx/glcanvas.h>

#include "gui/diag/gui_log.h"
#include "gui/render/cell_presenter.h"
#include "gui/render/gl_cell_draw.h"
#include "gui/render/nv12_rgb.h"
#include "gui/render/present_stats.h"
#include "platform/mutex.h"
#include "platform/threads.h"
#include "platform/env_knobs.h"

namespace {
constexpr int MAX_THREADS = 8;
constexpr int DEFAULT_THREADS = 4;
// Longest wait of a closing cell for a draw into its window under way.
constexpr auto CLOSE_WAIT = std::chrono::milliseconds(250);
// Longest wait at exit for the threads to finish.
constexpr auto STOP_WAIT = std::chrono::milliseconds(500);

// ---- X errors on the threads' own connections ----
// A cell's window may be destroyed by the toolkit while its thread draws
// into it; the errors that causes on a render thread's connection are counted
// and dropped. Errors of any other connection go to the handler that was
// installed before (the toolkit's).
std::atomic<Display*> ownDisplays[MAX_THREADS];
XErrorHandler previousHandler = nullptr;  // set once on the GUI thread before any render thread runs
std::atomic<uint64_t> droppedXErrors{0};

int onXError(Display* display, XErrorEvent* event) {
    for (std::atomic<Display*>& own : ownDisplays) {
        if (own.load() != display) continue;
        if (droppedXErrors.fetch_add(1) < 8)
            guiLog("[d3d] render thread X error %d (request %d.%d) ignored\n", event->error_code,
                   event->request_code, event->minor_code);
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

// Mesa swaps the global X error handler for a moment while it attaches a
// shared-memory image to a window (first draw, resize); two threads doing so
// at once could leave its handler installed. Draws into a window that is new
// or has changed size therefore take this lock.
Mutex drawableSetUpMutex;

std::atomic<uint64_t> drawnFrames{0};
// Cells queued or being drawn by any thread.
std::atomic<int> outstanding{0};

class Worker;

class Cell final : public ThreadedCell, public std::enable_shared_from_this<Cell> {
public:
    explicit Cell(Worker* w) : worker(w) {}

    bool present(const CellTarget& target, LentPicture picture) override;
    void redraw(const CellTarget& target) override;
    void setBand(const CellTarget& target, bool shown, const PixelRect& band) override;
    void setDimmed(const CellTarget& target, bool on) override;
    void dropFrame() override;
    bool hasFrame() const override;
    bool readbackRgb(std::vector<uint8_t>& out, int& width, int& height) override;
    bool shownSize(int& width, int& height) const override;
    void close() override;
    bool failed() const override;

    Worker* const worker;  // lives as long as the process
    mutable Mutex mu;
    std::condition_variable idle;  // drawing became false
    // GUI thread writes, render thread takes:
    CellTarget target GUARDED_BY(mu);
    LentPicture pending GUARDED_BY(mu);  // newest picture not yet drawn (its stream's own buffer)
    bool inFlight GUARDED_BY(mu) = false;  // the render thread draws the picture in work
    std::vector<uint8_t> shown GUARDED_BY(mu);  // a copy of the picture last drawn (snapshots)
    int shownWidth GUARDED_BY(mu) = 0;
    int shownHeight GUARDED_BY(mu) = 0;
    bool hasShown GUARDED_BY(mu) = false;
    uint64_t dropEpoch GUARDED_BY(mu) = 0;  // + 1 on every dropFrame
    bool dropRequested GUARDED_BY(mu) = false;
    bool bandShown GUARDED_BY(mu) = false;
    PixelRect band GUARDED_BY(mu);
    bool dimmed GUARDED_BY(mu) = false;
    bool queued GUARDED_BY(mu) = false;
    bool drawing GUARDED_BY(mu) = false;
    bool closed GUARDED_BY(mu) = false;
    // Written by the render thread under mu, read by it alone without mu
    // while inFlight (and by the GUI thread under mu):
    LentPicture work;
    // Render thread only:
    std::vector<uint8_t> kept;  // the next shown picture, copied outside mu
    GLuint luma = 0;
    GLuint chroma = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool frameLoaded = false;
    uint32_t generation = 0;
    // The GLX window made over the cell's X window. A GLX window keeps the
    // drawable's buffers while the context draws elsewhere (a bare X window
    // loses them whenever the context moves on, and rebuilds them per frame).
    GLXWindow glxWindow = 0;
    unsigned long lastWindow = 0;
    int lastWidth = 0;
    int lastHeight = 0;

private:
    bool markQueued() REQUIRES(mu);
    const uint8_t* newest(int& width, int& height) const REQUIRES(mu);
};

class Worker {
public:
    Worker(int index, unsigned long visualId, std::string displayName)
        : index_(index), visualId_(visualId), displayName_(std::move(displayName)) {}

    // The thread is never joined: exit waits for it a bounded time (stopAll).
    void start() {
        running_.store(true);
        ThreadHandle thread;
        if (thread.start([this] { run(); })) return;  // the handle detaches
        guiLog("[d3d] render thread %d could not be started; its cells present on the GUI thread\n", index_);
        failed_.store(true);
        running_.store(false);
    }
    void enqueue(std::shared_ptr<Cell> cell) {
        {
            MutexLock lock(mu_);
            queue_.push_back(std::move(cell));
        }
        wake_.notify_one();
    }
    void requestStop() {
        {
            MutexLock lock(mu_);
            stop_ = true;
        }
        wake_.notify_one();
    }
    bool failed() const { return failed_.load(); }
    bool running() const { return running_.load(); }

private:
    void run();
    bool setUp();
    bool createContext();
    void tearDown();
    // What one draw puts into a cell's window.
    struct WindowDraw {
        const CellTarget& target;
        bool drop;    // the cell's frame was dropped
        bool upload;  // the cell's work picture is new
        int width;
        int height;
    };
    void draw(Cell& c);
    bool drawIntoWindow(Cell& c, const WindowDraw& w, CellDrawing& d);
    void release(Cell& c);
    bool ensureTextures(Cell& c, int width, int height);

    const int index_;
    const unsigned long visualId_;
    const std::string displayName_;
    std::atomic<bool> failed_{false};
    std::atomic<bool> running_{false};
    Mutex mu_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Cell>> queue_ GUARDED_BY(mu_);
    bool stop_ GUARDED_BY(mu_) = false;
    // Render thread only:
    Display* display_ = nullptr;
    GLXFBConfig config_ = nullptr;
    GLXContext context_ = nullptr;
    Window home_ = 0;  // an unmapped 1x1 window: current when no cell is
    Colormap colormap_ = 0;
    GLuint vao_ = 0;
    VideoProgram video_;
    RectProgram rect_;
    bool robust_ = false;
    bool swapControl_ = false;
    uint32_t generation_ = 1;
};

Mutex poolMutex;
std::vector<Worker*> workers GUARDED_BY(poolMutex);  // never deleted (threads may outlive exit)
int nextWorker GUARDED_BY(poolMutex) = 0;
bool stopped GUARDED_BY(poolMutex) = false;
std::condition_variable workerEnded;

// ---- the thread ----

bool Worker::setUp() {
    display_ = XOpenDisplay(displayName_.c_str());
    if (!display_) return false;
    ownDisplays[index_].store(display_);
    const int screen = DefaultScreen(display_);
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display_, screen, &count);
    // Several configurations may share the canvases' visual; the cheapest
    // double-buffered one (no multisampling, no depth or stencil) is taken.
    int bestCost = 0;
    for (int i = 0; configs && i < count; ++i) {
        int id = 0, doubled = 0, samples = 0, depth = 0, stencil = 0;
        glXGetFBConfigAttrib(display_, configs[i], GLX_VISUAL_ID, &id);
        glXGetFBConfigAttrib(display_, configs[i], GLX_DOUBLEBUFFER, &doubled);
        glXGetFBConfigAttrib(display_, configs[i], GLX_SAMPLES, &samples);
        glXGetFBConfigAttrib(display_, configs[i], GLX_DEPTH_SIZE, &depth);
        glXGetFBConfigAttrib(display_, configs[i], GLX_STENCIL_SIZE, &stencil);
        if (static_cast<unsigned long>(id) != visualId_ || !doubled) continue;
        const int cost = samples * 1000 + depth + stencil;
        if (!config_ || cost < bestCost) {
            config_ = configs[i];
            bestCost = cost;
        }
    }
    if (configs) XFree(configs);
    if (!config_) return false;
    XVisualInfo* vi = glXGetVisualFromFBConfig(display_, config_);
    if (!vi) return false;
    const Window root = RootWindow(display_, screen);
    colormap_ = XCreateColormap(display_, root, vi->visual, AllocNone);
    XSetWindowAttributes wa{};
    wa.colormap = colormap_;
    wa.border_pixel = 0;
    home_ = XCreateWindow(display_, root, 0, 0, 1, 1, 0, vi->depth, InputOutput, vi->visual,
                          CWColormap | CWBorderPixel, &wa);
    XFree(vi);
    swapControl_ = epoxy_has_glx_extension(display_, screen, "GLX_EXT_swap_control");
    return createContext();
}

bool Worker::createContext() {
    const int screen = DefaultScreen(display_);
    const bool robustOffered = epoxy_has_glx_extension(display_, screen, "GLX_ARB_create_context_robustness");
    for (int attempt = robustOffered ? 0 : 1; attempt < 2 && !context_; ++attempt) {
        robust_ = attempt == 0;
        std::vector<int> attrs{GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                               GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB};
        if (robust_) {
            attrs.insert(attrs.end(), {GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_ROBUST_ACCESS_BIT_ARB,
                                       GLX_CONTEXT_RESET_NOTIFICATION_STRATEGY_ARB, GLX_LOSE_CONTEXT_ON_RESET_ARB});
        }
        attrs.push_back(None);
        context_ = glXCreateContextAttribsARB(display_, config_, nullptr, True, attrs.data());
        XSync(display_, False);
    }
    if (!context_ || !glXMakeCurrent(display_, home_, context_)) return false;
    video_ = {};
    rect_ = {};
    if (!buildVideoProgram(video_) || !buildRectProgram(rect_)) return false;
    glGenVertexArrays(1, &vao_);
    return true;
}

void Worker::tearDown() {
    if (!display_) return;
    if (context_) {
        glXMakeCurrent(display_, None, nullptr);
        glXDestroyContext(display_, context_);
    }
    if (home_) XDestroyWindow(display_, home_);
    if (colormap_) XFreeColormap(display_, colormap_);
    XSync(display_, False);
    ownDisplays[index_].store(nullptr);
    XCloseDisplay(display_);
    display_ = nullptr;
}

// HV_RENDER_SETUP_DELAY_MS (tests): the threads wait this long before they
// set up, as on a slow or loaded machine, where their set-up ends after the
// cells' first frames were handed over.
void setUpDelayForTests() {
    const int ms = envInt("HV_RENDER_SETUP_DELAY_MS", 0, 0, 60000);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Worker::run() {
    setUpDelayForTests();
    if (!setUp()) {
        guiLog("[d3d] render thread %d: set-up FAILED; its cells present on the GUI thread\n", index_);
        failed_.store(true);
    } else {
        guiLog("[d3d] render thread %d up (%s context)\n", index_, robust_ ? "robust" : "plain");
        for (;;) {
            std::shared_ptr<Cell> cell;
            {
                UniqueLock lock(mu_);
                wake_.wait(lock.native(), [this]() REQUIRES(mu_) { return stop_ || !queue_.empty(); });
                if (stop_) break;
                cell = std::move(queue_.front());
                queue_.pop_front();
            }
            draw(*cell);
        }
    }
    tearDown();
    {
        MutexLock lock(poolMutex);
        running_.store(false);
    }
    workerEnded.notify_all();
}

bool Worker::ensureTextures(Cell& c, int width, int height) {
    if (c.luma && c.chroma && width == c.textureWidth && height == c.textureHeight) return true;
    GLuint old[2] = {c.luma, c.chroma};
    glDeleteTextures(2, old);
    c.luma = makePlaneTexture(GL_R8, width, height);
    c.chroma = makePlaneTexture(GL_RG8, width / 2, height / 2);
    c.textureWidth = width;
    c.textureHeight = height;
    return glGetError() == GL_NO_ERROR;
}

// The cell is closed: its textures go (with the thread's own window current)
// and so does its GLX window (an error, when the X window went first, is
// dropped by the handler).
void Worker::release(Cell& c) {
    if (glXMakeCurrent(display_, home_, context_) && c.generation == generation_ && (c.luma || c.chroma)) {
        GLuint names[2] = {c.luma, c.chroma};
        glDeleteTextures(2, names);
    }
    if (c.glxWindow) glXDestroyWindow(display_, c.glxWindow);
    c.glxWindow = 0;
    c.lastWindow = 0;
    c.luma = c.chroma = 0;
    c.frameLoaded = false;
}

// Draws into the cell's window with the thread's context; false when the
// window could not be made current.
bool Worker::drawIntoWindow(Cell& c, const WindowDraw& w, CellDrawing& d) {
    const CellTarget& t = w.target;
    if (t.window != c.lastWindow) {
        if (c.glxWindow) glXDestroyWindow(display_, c.glxWindow);
        c.glxWindow = glXCreateWindow(display_, config_, t.window, nullptr);
    }
    if (!c.glxWindow || !glXMakeContextCurrent(display_, c.glxWindow, c.glxWindow, context_)) return false;
    if (c.generation != generation_) {
        // A new context: the old names mean nothing.
        c.luma = c.chroma = 0;
        c.textureWidth = c.textureHeight = 0;
        c.frameLoaded = false;
        c.generation = generation_;
    }
    if (swapControl_ && t.window != c.lastWindow) glXSwapIntervalEXT(display_, c.glxWindow, 0);
    if (w.drop) c.frameLoaded = false;
    if (w.upload && ensureTextures(c, w.width, w.height)) {
        uploadNv12(c.luma, c.chroma, c.work.nv12(), w.width, w.height);
        c.frameWidth = w.width;
        c.frameHeight = w.height;
        c.frameLoaded = true;
    }
    d.width = t.width;
    d.height = t.height;
    d.scale = t.scale;
    d.vao = vao_;
    d.luma = c.luma;
    d.chroma = c.chroma;
    d.frameWidth = c.frameWidth;
    d.frameHeight = c.frameHeight;
    d.drawFrame = c.frameLoaded && c.luma && c.chroma;
    d.stretch = videoStretch();
    drawCell(video_, rect_, d);
    glXSwapBuffers(display_, c.glxWindow);
    c.lastWindow = t.window;
    c.lastWidth = t.width;
    c.lastHeight = t.height;
    return true;
}

void Worker::draw(Cell& c) {
    struct Done {
        ~Done() { outstanding.fetch_sub(1); }
    } done;
    CellTarget t;
    bool upload = false;
    bool drop = false;
    int width = 0;
    int height = 0;
    uint64_t epoch = 0;
    std::chrono::steady_clock::time_point posted{};
    CellDrawing d;
    {
        MutexLock lock(c.mu);
        c.queued = false;
        if (c.closed) {
            release(c);
            return;
        }
        t = c.target;
        if (!t.window || t.width <= 0 || t.height <= 0) return;
        drop = c.dropRequested;
        c.dropRequested = false;
        if (c.pending) {
            c.work = std::move(c.pending);
            width = c.work.width();
            height = c.work.height();
            posted = c.work.posted();
            c.inFlight = true;
            upload = true;
        }
        epoch = c.dropEpoch;
        d.bandShown = c.bandShown;
        d.band = c.band;
        d.dimmed = c.dimmed;
        c.drawing = true;
    }
    const bool fresh = t.window != c.lastWindow || t.width != c.lastWidth || t.height != c.lastHeight;
    const WindowDraw w{t, drop, upload, width, height};
    bool drawn = false;
    if (fresh) {
        MutexLock setUpLock(drawableSetUpMutex);
        drawn = drawIntoWindow(c, w, d);
    } else {
        drawn = drawIntoWindow(c, w, d);
    }
    // Snapshots read a copy, so the stream's buffer goes back now: a stream
    // that ends is never held up by the picture left on screen.
    if (upload) c.kept.assign(c.work.nv12(), c.work.nv12() + c.work.bytes());
    LentPicture uploaded;
    {
        MutexLock lock(c.mu);
        c.drawing = false;
        c.inFlight = false;
        if (upload && epoch == c.dropEpoch && !c.closed) {
            std::swap(c.kept, c.shown);
            c.shownWidth = width;
            c.shownHeight = height;
            c.hasShown = true;
        }
        uploaded = std::move(c.work);
    }
    c.idle.notify_all();
    uploaded.giveBack();
    if (drawn && upload) {
        drawnFrames.fetch_add(1);
        presentStatsFramePresented(posted);
    }
    if (drawn && robust_ && resetStatus() != GL_NO_ERROR) {
        guiLog("[d3d] render thread %d: context lost; recreating\n", index_);
        glXMakeCurrent(display_, None, nullptr);
        glXDestroyContext(display_, context_);
        context_ = nullptr;
        ++generation_;
        if (!createContext()) {
            guiLog("[d3d] render thread %d: context FAILED; its cells present on the GUI thread\n", index_);
            failed_.store(true);
        }
    }
}

// ---- the cell's GUI side ----

// True when the cell was not queued yet: the caller then hands it to its
// thread once it has let go of mu.
bool Cell::markQueued() {
    if (queued) return false;
    queued = true;
    outstanding.fetch_add(1);
    return true;
}

bool Cell::present(const CellTarget& t, LentPicture picture) {
    const int width = picture.width();
    const int height = picture.height();
    if (!picture || width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0) return false;
    LentPicture replaced;  // given back once mu is let go
    {
        MutexLock lock(mu);
        if (closed) return false;
        if (pending) presentStatsFrameDropped();
        replaced = std::move(pending);
        pending = std::move(picture);
        target = t;
        if (!markQueued()) return true;
    }
    worker->enqueue(shared_from_this());
    return true;
}

void Cell::redraw(const CellTarget& t) {
    {
        MutexLock lock(mu);
        if (closed) return;
        target = t;
        if (!markQueued()) return;
    }
    worker->enqueue(shared_from_this());
}

void Cell::setBand(const CellTarget& t, bool on, const PixelRect& r) {
    {
        MutexLock lock(mu);
        if (closed) return;
        bandShown = on;
        band = r;
        target = t;
        if (!markQueued()) return;
    }
    worker->enqueue(shared_from_this());
}

void Cell::setDimmed(const CellTarget& t, bool on) {
    {
        MutexLock lock(mu);
        if (closed || dimmed == on) return;
        dimmed = on;
        target = t;
        if (!markQueued()) return;
    }
    worker->enqueue(shared_from_this());
}

void Cell::dropFrame() {
    LentPicture dropped;  // given back once mu is let go
    MutexLock lock(mu);
    if (pending) presentStatsFrameDropped();
    dropped = std::move(pending);
    hasShown = false;
    inFlight = false;
    dropRequested = true;
    ++dropEpoch;
}

bool Cell::hasFrame() const {
    MutexLock lock(mu);
    return pending || inFlight || hasShown;
}

// The newest picture: waiting, being drawn, or drawn.
const uint8_t* Cell::newest(int& width, int& height) const {
    if (pending) {
        width = pending.width();
        height = pending.height();
        return pending.nv12();
    }
    if (inFlight) {
        width = work.width();
        height = work.height();
        return work.nv12();
    }
    width = shownWidth;
    height = shownHeight;
    return hasShown ? shown.data() : nullptr;
}

bool Cell::readbackRgb(std::vector<uint8_t>& out, int& width, int& height) {
    MutexLock lock(mu);
    int w = 0, h = 0;
    const uint8_t* picture = newest(w, h);
    if (!picture) return false;
    nv12ToRgb(picture, w, w, h, out);
    width = w;
    height = h;
    guiLog("[d3d] snapshot: %dx%d readback ok, pitch=%u\n", w, h, static_cast<unsigned>(w));
    return true;
}

bool Cell::shownSize(int& width, int& height) const {
    MutexLock lock(mu);
    int w = 0, h = 0;
    if (!newest(w, h)) return false;
    width = w;
    height = h;
    return true;
}

void Cell::close() {
    LentPicture dropped;  // given back once mu is let go
    {
        UniqueLock lock(mu);
        if (closed) return;
        closed = true;
        dropped = std::move(pending);
        hasShown = false;
        inFlight = false;
        if (!idle.wait_for(lock.native(), CLOSE_WAIT, [this]() REQUIRES(mu) { return !drawing; }))
            guiLog("[d3d] closing cell: a draw into its window is still under way\n");
        // The thread deletes the textures with its own context.
        if (!markQueued()) return;
    }
    worker->enqueue(shared_from_this());
}

bool Cell::failed() const { return worker->failed(); }
}  // namespace

namespace render_threads {
int configuredCount() {
    static const int count = envInt("HV_RENDER_THREADS", DEFAULT_THREADS, 0, MAX_THREADS);
    return count;
}

void keepRasterisingOnDrawingThreads() {
    if (configuredCount() > 0) setenv("LP_NUM_THREADS", "0", 0);
}

std::shared_ptr<ThreadedCell> attach(unsigned long visualId) {
    const int count = configuredCount();
    if (count <= 0 || !visualId) return nullptr;
    MutexLock lock(poolMutex);
    if (stopped) return nullptr;
    if (workers.empty()) {
        Display* gui = wxGetX11Display();
        if (!gui) return nullptr;
        previousHandler = XSetErrorHandler(onXError);
        const std::string name = DisplayString(gui);
        for (int i = 0; i < count; ++i) {
            workers.push_back(new Worker(i, visualId, name));
            workers.back()->start();
        }
    }
    for (size_t tried = 0; tried < workers.size(); ++tried) {
        Worker* w = workers[static_cast<size_t>(nextWorker++) % workers.size()];
        if (!w->failed()) return std::make_shared<Cell>(w);
    }
    return nullptr;
}

void stopAll() {
    UniqueLock lock(poolMutex);
    stopped = true;
    for (Worker* w : workers) w->requestStop();
    workerEnded.wait_for(lock.native(), STOP_WAIT, []() REQUIRES(poolMutex) {
        return std::none_of(workers.begin(), workers.end(), [](Worker* w) { return w->running(); });
    });
}

uint64_t framesDrawn() { return drawnFrames.load(); }

bool idle() { return outstanding.load() == 0; }
}  // namespace render_threads
