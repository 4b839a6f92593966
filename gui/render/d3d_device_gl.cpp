// The render device on OpenGL: a share group of wxGLContexts.
#include <epoxy/gl.h>

#include "gui/render/d3d_device.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>

extern "C" {
#include <libavutil/buffer.h>
}

#include "gui/diag/gui_log.h"
#include "gui/render/gl_shared.h"
#include "gui/render/vaapi_device.h"

namespace {
// This is the minimum gap between recovery attempts in recoverIfLost. The first attempt ever runs
// at once, because lastRecovery_ starts at the default time point.
constexpr auto RECOVERY_INTERVAL = std::chrono::seconds(5);

// Every context asks for a 3.3 core profile. A robust one also asks to be lost on a GPU reset,
// which resetStatus then reports.
wxGLContextAttrs contextAttributes(bool robust) {
    wxGLContextAttrs attrs;
    attrs.PlatformDefaults().CoreProfile().OGLVersion(3, 3);
    if (robust) attrs.Robust().LoseOnReset();
    attrs.EndList();
    return attrs;
}
}  // namespace

// Both programs are built once for the group. A failure is remembered, so later calls fail at once
// instead of compiling again on every render. Only the video program is deleted here when the pair
// cannot be built.
bool GlShared::ensurePrograms() {
    if (video.id && rect.id) return true;
    if (programsFailed) return false;
    if (!buildVideoProgram(video) || !buildRectProgram(rect)) {
        if (video.id) glDeleteProgram(video.id);
        video = {};
        programsFailed = true;
        return false;
    }
    return true;
}

// It needs a context of the group current, and makeCurrent calls it on every use. The names were
// queued by cells that could not make their own context current when they released them.
void GlShared::deleteOrphans() {
    if (orphanTextures.empty()) return;
    glDeleteTextures(static_cast<GLsizei>(orphanTextures.size()), orphanTextures.data());
    orphanTextures.clear();
}

D3DDevice::D3DDevice() : shared_(std::make_unique<GlShared>()) {}

D3DDevice::~D3DDevice() { release(); }

D3DDevice& sharedDevice() {
    // Never destroyed: worker threads may still ask for the VAAPI device while
    // the process winds down.
    static D3DDevice* device = new D3DDevice;
    return *device;
}

void D3DDevice::fillCanvasAttributes(wxGLAttributes& attrs) {
    attrs.PlatformDefaults().RGBA().DoubleBuffer().EndList();
}

// wxGLContext reports failure through IsOK rather than a null pointer, so the failed object is
// deleted here and null is returned.
wxGLContext* D3DDevice::makeContext(wxGLCanvas* canvas, const wxGLContext* share, bool robust) {
    wxGLContextAttrs attrs = contextAttributes(robust);
    auto* context = new wxGLContext(canvas, share, &attrs);
    if (context->IsOK()) return context;
    delete context;
    return nullptr;
}

bool D3DDevice::createDevice(wxGLCanvas* canvas) {
    wxGLAttributes attrs;
    fillCanvasAttributes(attrs);
    if (!wxGLCanvas::IsDisplaySupported(attrs)) return false;
    // A context needs a canvas of the group's format; at start-up no cell
    // exists yet, so a hidden one serves (it never draws).
    wxFrame* probe = nullptr;
    if (!canvas) {
        probe = new wxFrame(nullptr, wxID_ANY, "gl");
        canvas = new wxGLCanvas(probe, attrs);
    }
    // A robust root is tried first and a plain one is the fallback. robust_ records which was
    // made, so createCellContext gives every cell context the same robustness as the root.
    robust_ = true;
    root_ = makeContext(canvas, nullptr, true);
    if (!root_) {
        robust_ = false;
        root_ = makeContext(canvas, nullptr, false);
    }
    if (probe) probe->Destroy();
    return root_ != nullptr;
}

// Clearing released_ lets recoverIfLost try again after a release(). generation_ is kept, so cells
// see no rebuild from init alone.
bool D3DDevice::init() {
    {
        RecursiveMutexLock guard(mutex_);
        released_ = false;
    }
    bool ok = createDevice(nullptr);
    if (ok) {
        guiLog("[d3d] device ok (generation %u)\n", generation_);
    } else {
        guiLog("[d3d] createDevice FAILED\n");
    }
    return ok;
}

wxGLContext* D3DDevice::createCellContext(wxGLCanvas* canvas) {
    if (!root_) return nullptr;
    return makeContext(canvas, root_, robust_);
}

// The shared records are reset with the root, since their names belonged to the deleted group.
void D3DDevice::dropRoot() {
    delete root_;
    root_ = nullptr;
    shared_->forget();
}

void D3DDevice::dropHwDevice() {
    av_buffer_unref(&hw_device_);
    hw_probed_ = false;
}

// Presenters call this while holding the mutex, and the recursive lock lets it lock again.
// generation_ only advances on success. After a failure root_ stays null, and cells keep failing
// until recoverIfLost succeeds.
bool D3DDevice::recreate(wxGLCanvas* canvas) {
    RecursiveMutexLock guard(mutex_);
    guiLog("[d3d] device lost; recreating (generation %u -> %u)\n", generation_, generation_ + 1);
    dropHwDevice();
    dropRoot();
    if (!createDevice(canvas)) {
        guiLog("[d3d] createDevice FAILED\n");
        return false;
    }
    generation_ += 1;
    recreated_ = true;
    return true;
}

// Suppose an attempt at 0 s fails. A call at 3 s then returns false without trying, and a call at
// 6 s tries again.
bool D3DDevice::recoverIfLost(wxGLCanvas* canvas) {
    RecursiveMutexLock guard(mutex_);
    if (root_) return true;
    if (released_) return false;
    auto now = std::chrono::steady_clock::now();
    if (lastRecovery_ != std::chrono::steady_clock::time_point{} && now - lastRecovery_ < RECOVERY_INTERVAL)
        return false;
    lastRecovery_ = now;
    return recreate(canvas);
}

bool D3DDevice::takeRecreated() {
    RecursiveMutexLock guard(mutex_);
    bool was = recreated_;
    recreated_ = false;
    return was;
}

// Each caller gets its own av_buffer_ref while the cache keeps its own reference. dropHwDevice
// clears hw_probed_, so a recreated device probes VAAPI again.
AVBufferRef* D3DDevice::ffmpegHwDevice() {
    RecursiveMutexLock guard(mutex_);
    if (!root_) {
        guiLog("[d3d] ffmpegHwDevice: no device\n");
        return nullptr;
    }
    if (hw_device_) return av_buffer_ref(hw_device_);
    // Tried once per device: a machine without VAAPI says so once, and every
    // stream then decodes in software without asking again.
    if (hw_probed_) return nullptr;
    hw_probed_ = true;
    char reason[128] = "";
    hw_device_ = createVaapiDevice(reason, sizeof reason);
    if (!hw_device_) {
        guiLog("[d3d] no VAAPI device (%s): hardware decode unavailable, using software decode\n", reason);
        return nullptr;
    }
    guiLog("[d3d] ffmpegHwDevice: ok (VAAPI hardware decode)\n");
    return av_buffer_ref(hw_device_);
}

// These are static with a void* holder, so they can serve as plain C callbacks.
void D3DDevice::lock(void* holder) { static_cast<D3DDevice*>(holder)->mutex_.lock(); }

void D3DDevice::unlock(void* holder) { static_cast<D3DDevice*>(holder)->mutex_.unlock(); }

void D3DDevice::release() {
    RecursiveMutexLock guard(mutex_);
    released_ = true;
    dropHwDevice();
    dropRoot();
}
