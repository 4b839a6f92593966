#pragma once
// The process-wide render device. On this platform it is an OpenGL share group:
// one root context (OpenGL 3.3 core; robust with lose-on-reset when the driver
// offers it) and one context per cell created sharing with it, so textures and
// programs are shared while each cell keeps its own VAO. It also hands FFmpeg a
// VAAPI device context for hardware decoding when the machine has one.
//
// Every presenter operation holds mutex() for its whole duration; the lock
// bridge functions take the same recursive mutex.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mutex.h"

struct AVBufferRef;
class wxGLAttributes;
class wxGLCanvas;
class wxGLContext;
struct GlShared;

class D3DDevice {
public:
    D3DDevice();
    ~D3DDevice();
    D3DDevice(const D3DDevice&) = delete;
    D3DDevice& operator=(const D3DDevice&) = delete;

    // Creates the root context (needs the wx application; GUI thread, at
    // start-up). Logs "[d3d] device ok (generation %u)" or "[d3d] createDevice FAILED".
    bool init();
    // The device was lost: logs, drops the VAAPI device and the root context and
    // creates a new root (from canvas when given); on success generation() += 1
    // and takeRecreated() reports it once.
    bool recreate(wxGLCanvas* canvas = nullptr);
    // After a failed recreation: tries again (from canvas), at most every 5 s.
    // True when a device exists afterwards.
    bool recoverIfLost(wxGLCanvas* canvas);
    // True once after every successful recreate(); the main window then returns
    // every frame it holds and calls on_device_reset.
    bool takeRecreated();
    // A new reference to the cached VAAPI device context (the caller owns it),
    // or null: decoding then stays in software. Any thread.
    AVBufferRef* ffmpegHwDevice();
    // Lock callbacks (holder = this device).
    static void lock(void* holder) NO_THREAD_SAFETY_ANALYSIS;
    static void unlock(void* holder) NO_THREAD_SAFETY_ANALYSIS;
    // At application exit: drops the VAAPI device and the root context.
    void release();

    uint32_t generation() const { return generation_; }
    bool hasDevice() const { return root_ != nullptr; }
    // The group's contexts report resets (robust, lose on reset).
    bool robust() const { return robust_; }
    wxGLContext* rootContext() const { return root_; }
    RecursiveMutex& mutex() RETURN_CAPABILITY(mutex_) { return mutex_; }

    // The attributes every video canvas must be created with (identical for
    // all cells, so every context of the group fits every canvas).
    static void fillCanvasAttributes(wxGLAttributes& attrs);
    // A new context for canvas in the share group, or null. Caller holds
    // mutex() and owns the context.
    wxGLContext* createCellContext(wxGLCanvas* canvas);
    // Objects shared by the group (programs, textures waiting for deletion);
    // only touched with a context of the group current.
    GlShared& shared() { return *shared_; }

private:
    bool createDevice(wxGLCanvas* canvas);
    wxGLContext* makeContext(wxGLCanvas* canvas, const wxGLContext* share, bool robust);
    void dropRoot();
    void dropHwDevice() REQUIRES(mutex_);

    bool robust_ = false;
    // Taken again by the cells' calls into the device while they hold it.
    RecursiveMutex mutex_;
    // Written under mutex_ on the GUI thread; the GUI thread reads them freely.
    wxGLContext* root_ = nullptr;
    uint32_t generation_ = 0;
    AVBufferRef* hw_device_ GUARDED_BY(mutex_) = nullptr;
    bool hw_probed_ GUARDED_BY(mutex_) = false;
    bool recreated_ GUARDED_BY(mutex_) = false;
    bool released_ GUARDED_BY(mutex_) = false;  // release() ran: no recovery until init()
    std::chrono::steady_clock::time_point lastRecovery_ GUARDED_BY(mutex_){};
    std::unique_ptr<GlShared> shared_;
};

// The one shared device of the process.
D3DDevice& sharedDevice();

// Bridge functions of the render device (unmangled names). gui_d3d_hw_device is
// declared in boundary/bridge.h. gui_d3d_device returns the root GL context
// (wxGLContext*) on this platform; gui_d3d_context returns null.
extern "C" {
void* gui_d3d_device(void);
void* gui_d3d_context(void);
void gui_d3d_lock(void);
void gui_d3d_unlock(void);
}
