/*
 * Stands in for the GUI side of the C bridge. Frame posts are counted and each frame is handed
 * straight back to its owner, and audio blocks are counted. Every other call does nothing or
 * returns an empty answer. countedFrames and countedAudioBlocks read the totals from any thread.
 */
#include "bench/counting_bridge.h"

#include <atomic>

#include "boundary/bridge.h"
#include "core/connection/stream_frames.h"

namespace {
// Relaxed increments are enough here, because readers only want running totals and need no
// ordering with other data.
std::atomic<uint64_t> frames{0};
std::atomic<uint64_t> audioBlocks{0};
}  // namespace

uint64_t countedFrames() { return frames.load(); }
uint64_t countedAudioBlocks() { return audioBlocks.load(); }

extern "C" {

int gui_run(const CoreCallbacks*, void*, const StateSnapshot*) { return 0; }
void gui_log(const char*) {}
void gui_set_status(int, const char*) {}
int gui_post_frame_gpu(int, StreamState* owner, AVFrame* frame, void*, int, int, int, int) {
    frames.fetch_add(1, std::memory_order_relaxed);
    // Released before returning, so the bridge holds no frame between posts.
    releaseHardwareFrame(owner, frame);
    return 0;
}
int gui_post_frame_cpu(int, StreamState* owner, FrameBuffer* buffer, const uint8_t*, int, int, int) {
    frames.fetch_add(1, std::memory_order_relaxed);
    releaseFrameBuffer(owner, buffer);
    return 0;
}
// Every stream's frames are asked for.
int gui_frame_wanted(int) { return 1; }
void gui_audio_push(int, const float*, int) { audioBlocks.fetch_add(1, std::memory_order_relaxed); }
void gui_stream_opening(int) {}
void gui_set_recording(int, int, const char*) {}
void gui_set_recording_detail(int, int, const char*, const char*) {}
void gui_connect_failed(int) {}
void gui_config_saved(int, const char*, const char*) {}
void gui_config_save_pending(int) {}
void gui_config_unsaved_last_run(const char*) {}
void gui_show_error(const char*, const char*) {}
void gui_request_quit(void) {}
void gui_set_profiles(int, const char* const*, int) {}
void gui_set_ptz(int, const PtzCaps*, const char* const*, const char* const*, int) {}
void gui_set_imaging(int, const ImagingCaps*) {}
void gui_get_state(StateSnapshot*) {}
void gui_set_layouts(const LayoutRecord*, int) {}
// Reports no stored layouts.
int gui_get_layouts(LayoutRecord*, int) { return 0; }
AVBufferRef* gui_d3d_hw_device(void) { return nullptr; }

}  // extern "C"
