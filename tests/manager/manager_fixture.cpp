/*
 * Implements the ManagerTest helpers, which drive the core through the same callback table the GUI
 * receives. SetUp clears the recording bridge and rebuilds the table for each test. Cameras are
 * added by editing the bridge's state snapshot and then calling on_settings_changed, optionally
 * after setting the active view to the new cameras. Other helpers read or forge per-camera state
 * under the camera's or stream's lock: a stream marked running whose thread blocks until its state
 * changes, and a stored record that stands for a past connect. All cameras point at one listening
 * loopback port made once per process.
 */
#include "tests/manager/manager_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/core_state.h"
#include "core/entry_points.h"

// The initializer of the function-local static runs once per process, so every camera shares one
// port. Binding to port 0 lets the kernel choose a free port, and getsockname reads the chosen
// port back. Any failing call gives 0, and SetUp asserts against that.
int silentCameraPort() {
    static const int port = [] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return 0;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 256) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            close(fd);
            return 0;
        }
        return static_cast<int>(ntohs(addr.sin_port));  // never accepted, never closed
    }();
    return port;
}

// The bridge is reset before the callbacks are built, so logs and statuses from an earlier test
// cannot satisfy this test's checks.
void ManagerTest::SetUp() {
    bridge().reset();
    cb = makeCoreCallbacks();
    ASSERT_NE(silentCameraPort(), 0);
}

// New cameras take the indices after every camera object that already exists. For example, with
// base 5, a snapshot count of 0 and n 2, slots 0 to 4 are marked deleted, slots 5 and 6 are
// filled, and the count becomes 7.
int32_t ManagerTest::addCameras(int n, const std::function<void(CameraRecord&)>& fill, bool in_view) {
    const int32_t base = cameraObjectCount();
    EXPECT_LE(base + n, MAX_CAMERAS) << "this test program adds too many cameras";
    bridge().editState([&](StateSnapshot& s) {
        for (int32_t i = s.camera_count; i < base; ++i) s.cameras[i].deleted = 1;  // earlier tests' cameras
        for (int32_t i = base; i < base + n; ++i) {
            CameraRecord& r = s.cameras[i];
            // Zeroing first leaves connect and every other flag off unless fill sets it. The -1
            // values then mark the profiles and the minimum zoom as unset. The id ends in the
            // index padded to twelve digits, so index 5 ends in 000000000005.
            std::memset(&r, 0, sizeof r);
            std::snprintf(r.id, sizeof r.id, "00000000-0000-4000-8000-%012d", i);
            std::snprintf(r.name, sizeof r.name, "Camera %d", i);
            std::snprintf(r.host, sizeof r.host, "127.0.0.1");
            r.onvif_port = static_cast<uint16_t>(silentCameraPort());
            r.rtsp_port = 554;
            std::snprintf(r.username, sizeof r.username, "admin");
            std::snprintf(r.password, sizeof r.password, "secret");
            r.grid_profile = -1;
            r.focus_profile = -1;
            r.az_zoom_min = -1.0f;
            if (fill) fill(r);
        }
        s.camera_count = base + n;
    });
    // The view is set before on_settings_changed, so the new cameras are already shown when the
    // core creates them. The new view holds only these cameras, so any camera shown before is
    // dropped from it.
    if (in_view) {
        std::vector<uint32_t> view;
        for (int32_t i = base; i < base + n; ++i) view.push_back(static_cast<uint32_t>(i));
        cb.on_active_view(nullptr, view.data(), static_cast<int32_t>(view.size()));
    }
    cb.on_settings_changed(nullptr);
    EXPECT_EQ(cameraObjectCount(), base + n);
    return base;
}

// The edit changes only the snapshot, and the core sees it only when on_settings_changed runs.
void ManagerTest::editAndApply(int32_t camera, const std::function<void(CameraRecord&)>& edit) {
    bridge().editState([&](StateSnapshot& s) { edit(s.cameras[camera]); });
    cb.on_settings_changed(nullptr);
}

void ManagerTest::showOnly(std::initializer_list<int32_t> cameras) {
    std::vector<uint32_t> view;
    for (int32_t c : cameras) view.push_back(static_cast<uint32_t>(c));
    cb.on_active_view(nullptr, view.data(), static_cast<int32_t>(view.size()));
}

CameraObject* ManagerTest::object(int32_t camera) { return cameraObject(camera); }

// The state is set to Running under the stream lock before the thread starts. The thread then
// waits on cond until the state leaves Running, so it ends only when a stop changes the state and
// notifies cond. The camera's current stream must not be null.
void ManagerTest::startFakeStream(int32_t camera) {
    StreamState* s = object(camera)->current.load();
    MutexLock guard(s->lock);
    s->state = StreamRunState::Running;
    ASSERT_TRUE(s->thread.start([s] {
        UniqueLock lock(s->lock);
        s->cond.wait(lock.native(), [s]() REQUIRES(s->lock) { return s->state != StreamRunState::Running; });
    }));
}

bool ManagerTest::streamRunning(int32_t camera) {
    StreamState* s = object(camera)->current.load();
    MutexLock guard(s->lock);
    return s->state == StreamRunState::Running;
}

bool ManagerTest::connectWorkerRunning(int32_t camera) {
    CameraObject* o = object(camera);
    MutexLock guard(o->lock);
    return o->connect_worker.running();
}

bool ManagerTest::streamThreadRunning(int32_t camera) {
    StreamState* s = object(camera)->current.load();
    MutexLock guard(s->lock);
    return s->thread.running();
}

// The snapshot is read before the camera lock is taken. The copy and its valid flag are set
// together under that lock, and on_settings_changed compares later edits against this copy.
void ManagerTest::rememberConnect(int32_t camera) {
    StateSnapshot s = bridge().state();
    CameraObject* o = object(camera);
    MutexLock guard(o->lock);
    o->record_copy = s.cameras[camera];
    o->record_copy_valid = true;
}

bool ManagerTest::hasStatus(int32_t camera, const std::string& text) {
    auto list = statusesOf(camera);
    return std::find(list.begin(), list.end(), text) != list.end();
}
