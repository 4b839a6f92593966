/*
 * Helpers for the control tests. simControl posts JSON to a simulator's HTTP endpoint, and
 * DahuaSim runs a Dahua simulator script as a child process and reads its state and call log
 * through that endpoint. TestCamera holds a camera object and shuts down its command worker, and
 * free functions build PtzCommand values of each kind. eventually polls a predicate until a
 * deadline.
 */
#include "tests/control/control_fixture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <thread>

#include "core/command_queue.h"
#include "core/connection/http_client.h"

// A failed request or a non-200 reply gives a null JSON, and a body that does not parse gives a
// discarded value instead of throwing, so callers test is_array or is_object before reading.
nlohmann::json simControl(int port, const std::string& path, const nlohmann::json& body) {
    HttpResponse r = httpPost("http://127.0.0.1:" + std::to_string(port) + path, "application/json", body.dump());
    if (!r.ok() || r.status != 200) return nlohmann::json();
    return nlohmann::json::parse(r.body, nullptr, false);
}

// Runs the script under the system Python with the caller's options appended; the port comes from
// the child once it reports ready.
DahuaSim::DahuaSim(const std::vector<std::string>& options) {
    std::vector<std::string> argv{systemPython(), simScript("dahua_camera.py")};
    argv.insert(argv.end(), options.begin(), options.end());
    port_ = child_.startAndWaitReady(argv);
}

DahuaSim::~DahuaSim() { child_.stop(); }

bool DahuaSim::control(const nlohmann::json& command) {
    return simControl(port_, "/_control", command).value("ok", false);
}

nlohmann::json DahuaSim::state() { return simControl(port_, "/_state"); }

nlohmann::json DahuaSim::log() { return simControl(port_, "/_log"); }

// Empty when the log request failed, since a null or discarded reply is not an array.
std::vector<nlohmann::json> DahuaSim::calls(const std::string& method) {
    std::vector<nlohmann::json> out;
    nlohmann::json all = log();
    if (!all.is_array()) return out;
    for (auto& e : all) {
        if (e.value("method", "") == method) out.push_back(e);
    }
    return out;
}

// An unreadable state counts as moving; otherwise the camera is still only when every axis under
// moving is null.
bool DahuaSim::still() {
    nlohmann::json s = state();
    if (!s.is_object()) return false;
    for (auto& [axis, m] : s["moving"].items()) {
        if (!m.is_null()) return false;
    }
    return true;
}

TestCamera::TestCamera() { object_.wanted = true; }  // as a connected camera in view

TestCamera::~TestCamera() { endWorker(); }

void TestCamera::endWorker() {
    // The handle is taken under the lock and joined outside it, as the core's teardown does.
    ThreadHandle worker;
    {
        MutexLock guard(object_.control.lock);
        // The flag is set and the handle taken in one locked step, and the notify and join follow
        // outside the lock so the worker can take it to see the flag.
        object_.control.exit_requested = true;
        worker = std::move(object_.control.worker);
    }
    object_.control.cond.notify_all();
    worker.join();
}

void TestCamera::push(const PtzCommand& c) { pushPtzCommand(object_.control, c); }

void TestCamera::addProfile(const std::string& token, const std::string& video_source, bool has_ptz) {
    MutexLock guard(object_.lock);
    MediaProfile p;
    p.token = token;
    p.name = token;
    p.video_source_token = video_source;
    p.has_video_source_token = !video_source.empty();
    p.has_ptz = has_ptz;
    object_.profiles.push_back(p);
}

bool TestCamera::queueEmpty() {
    MutexLock guard(object_.control.lock);
    return object_.control.queue.empty();
}

PtzCommand moveCommand(float pan, float tilt, float zoom, uint8_t seconds) {
    PtzCommand c;
    c.kind = PtzCommandKind::move;
    c.pan = pan;
    c.tilt = tilt;
    c.zoom = zoom;
    c.duration = seconds;
    return c;
}

// A nudge keeps the fixed duration of 2 that moveCommand sets.
PtzCommand nudgeCommand(float pan, float tilt, float zoom) {
    PtzCommand c = moveCommand(pan, tilt, zoom, 2);
    c.kind = PtzCommandKind::nudge;
    return c;
}

PtzCommand simpleCommand(PtzCommandKind kind) {
    PtzCommand c;
    c.kind = kind;
    return c;
}

PtzCommand namedCommand(PtzCommandKind kind, const std::string& name) {
    PtzCommand c = simpleCommand(kind);
    // A name longer than the buffer is cut to its size and no terminator is written; name_len
    // alone gives the length.
    c.name_len = static_cast<uint8_t>(std::min<size_t>(name.size(), sizeof c.name));
    std::memcpy(c.name, name.data(), c.name_len);
    return c;
}

PtzCommand areaCommand(float cx, float cy, float w, float h) {
    PtzCommand c = simpleCommand(PtzCommandKind::zoom_area);
    c.cx = cx;
    c.cy = cy;
    c.w = w;
    c.h = h;
    return c;
}

PtzCommand focusCommand(float speed) {
    PtzCommand c = simpleCommand(PtzCommandKind::focus_move);
    c.focus_speed = speed;
    return c;
}

PtzCommand autoFocusCommand(bool on) {
    PtzCommand c = simpleCommand(PtzCommandKind::focus_auto);
    c.on = on;
    return c;
}

PtzCommand irisCommand(float step) {
    PtzCommand c = simpleCommand(PtzCommandKind::iris_step);
    c.iris_step = step;
    return c;
}

// The predicate is checked before the deadline, so it runs at least once even with a zero timeout;
// checks are 20 ms apart.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
