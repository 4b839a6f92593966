/*
 * Runs one ONVIF connect attempt for a camera; an Attempt value carries the state from step to
 * step. runAttempt reads the camera record and sets up the device client. It then reads the clock
 * and identity, fetches, publishes and chooses the profiles, resolves the RTSP address, starts the
 * stream and runs the PTZ and imaging probes. A quiet attempt, made when keep_stream is set and a
 * stream plays, reports no progress and may switch seamlessly. Stop checks between network steps
 * end the attempt with ConnectStopped.
 */
#include "core/connection/onvif_connect.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "boundary/bridge.h"
#include "core/camera_lifecycle.h"
#include "core/camera_manager.h"
#include "core/connection/camera_models.h"
#include "core/connection/onvif_profiles.h"
#include "core/connection/soap_client.h"
#include "core/connection/stream_address.h"
#include "core/connection/stream_switch.h"
#include "foundation/url_helpers.h"
#include "core/control/imaging_probe.h"
#include "core/control/ptz_probe.h"
#include "core/core_log.h"
#include "core/xml/xml_scanner.h"

namespace {

constexpr std::string_view GET_DEVICE_INFORMATION =
    "<s:Body><tds:GetDeviceInformation xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body>";
constexpr std::string_view GET_PROFILES =
    "<s:Body><trt:GetProfiles xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"/></s:Body>";

// Builds a GetStreamUri request for RTP unicast over RTSP, with the profile token inserted as
// given.
std::string getStreamUriBody(std::string_view token) {
    std::string b =
        "<s:Body><trt:GetStreamUri xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"><trt:StreamSetup>"
        "<tt:Stream xmlns:tt=\"http://www.onvif.org/ver10/schema\">RTP-Unicast</tt:Stream>"
        "<tt:Transport xmlns:tt=\"http://www.onvif.org/ver10/schema\"><tt:Protocol>RTSP</tt:Protocol>"
        "</tt:Transport></trt:StreamSetup><trt:ProfileToken>";
    b += token;
    b += "</trt:ProfileToken></trt:GetStreamUri></s:Body>";
    return b;
}

// Record fields are fixed-size arrays that need not end in a NUL; strnlen keeps the copy inside
// the array.
std::string fixedText(const char* buf, std::size_t size) { return std::string(buf, strnlen(buf, size)); }

// The decoded text of the first element with this local name; "" when missing.
std::string firstElementText(std::string_view body, std::string_view name) {
    StartTag t = xmlFindStartTag(body, 0, name);
    if (!t.found) return {};
    std::optional<std::string_view> text = xmlElementText(body, t.end, t.self_closing, name);
    return text ? xmlUnescape(*text) : std::string();
}

struct Attempt {
    CameraObject* object = nullptr;
    int32_t camera = 0;
    CameraRecord record{};
    std::string host, username, password;
    OnvifClient device;
    const CameraModelEntry* model = nullptr;
    // keep is the object's keep_stream flag. quiet starts as keep with a stream playing, and turns
    // false once the playing stream is given up.
    bool keep = false;
    bool quiet = false;
    std::size_t chosen = 0;

    bool stopRequested() const { return object->stop_requested.load(); }
    void progress(const char* text) const {
        // Progress is suppressed in a quiet attempt so the playing stream's status stays. The
        // failure messages in readConfiguration call gui_set_status directly and show either way.
        if (!quiet) gui_set_status(camera, text);
    }
};

Status readConfiguration(Attempt& a) {
    auto snapshot = std::make_unique<StateSnapshot>();
    gui_get_state(snapshot.get());
    // The index must name a listed camera and also fit the snapshot's fixed array.
    if (a.camera < 0 || a.camera >= snapshot->camera_count || a.camera >= MAX_CAMERAS) return CoreError::NoSuchCamera;
    a.record = snapshot->cameras[a.camera];
    a.host = fixedText(a.record.host, sizeof a.record.host);
    a.username = fixedText(a.record.username, sizeof a.record.username);
    a.password = fixedText(a.record.password, sizeof a.record.password);
    if (a.host.empty()) {
        gui_set_status(a.camera, "No host configured");
        return CoreError::NoHost;
    }
    if (a.password.empty()) {
        gui_set_status(a.camera, "No password configured");
        return CoreError::NoPassword;
    }
    {
        // The record copy and its valid flag are set together under the object's lock.
        MutexLock guard(a.object->lock);
        a.object->record_copy = a.record;
        a.object->record_copy_valid = true;
    }
    return {};
}

// A failure goes unreported, but for a refused login: that ends the attempt at
// once, as a second login with the same credentials would only count against
// the account on cameras that lock accounts after failed logins.
Status readIdentity(Attempt& a) {
    Result<std::string> body = soapRequestSigned(a.device, GET_DEVICE_INFORMATION);
    // Any error other than NotAuthorized counts as success, so the attempt goes on without
    // identity or a model match.
    if (!body) return body.error() == CoreError::NotAuthorized ? Status(CoreError::NotAuthorized) : Status();
    const std::string manufacturer = firstElementText(*body, "Manufacturer");
    const std::string model = firstElementText(*body, "Model");
    // With neither name known there is nothing to log or match, and a.model stays null.
    if (manufacturer.empty() && model.empty()) return {};
    coreLog("[onvif] camera %d: identity: %s %s fw=%s hw=%s sn=%s", a.camera, manufacturer.c_str(), model.c_str(),
            firstElementText(*body, "FirmwareVersion").c_str(), firstElementText(*body, "HardwareId").c_str(),
            firstElementText(*body, "SerialNumber").c_str());
    // This is null when the database has no entry; ptzProtocolFor and areaZoomCalibration receive
    // it either way.
    a.model = matchCameraModel(manufacturer, model);
    if (a.model) {
        coreLog("[ptz] camera %d: model database match: %s %s", a.camera, a.model->manufacturer, a.model->model);
    }
    return {};
}

Result<std::vector<MediaProfile>> readProfiles(Attempt& a) {
    Result<std::string> body = soapRequestSigned(a.device, GET_PROFILES);
    if (!body) return body.error();
    std::vector<MediaProfile> profiles = parseProfiles(*body);
    // An answer that parses to no profiles is an error, because a profile index is needed later.
    if (profiles.empty()) return CoreError::NoProfiles;
    coreLog("[core] camera %d: got %zu profiles", a.camera, profiles.size());
    return profiles;
}

void publishProfiles(Attempt& a, std::vector<MediaProfile> profiles) {
    std::vector<const char*> names;
    names.reserve(profiles.size());
    // names points into the strings of profiles, so gui_set_profiles runs before the vector is
    // moved into the object.
    for (const MediaProfile& p : profiles) names.push_back(p.name.c_str());
    gui_set_profiles(a.camera, names.data(), static_cast<int>(names.size()));
    MutexLock guard(a.object->lock);
    freeProfiles(a.object);
    a.object->profiles = std::move(profiles);
}

// Chooses the profile and stores it; returns the previously chosen index.
std::size_t chooseAndStore(Attempt& a, const std::vector<MediaProfile>& profiles) {
    ProfileWishes wishes;
    // In focus view the wish is focus_profile, otherwise grid_profile. chooseProfile turns a
    // negative index from chooseProfileIndex into 0.
    wishes.stream_override = a.object->stream_override.load();
    wishes.focus_view = a.object->focus_view.load();
    wishes.grid_profile = a.record.grid_profile;
    wishes.focus_profile = a.record.focus_profile;
    a.chosen = chooseProfile(profiles, wishes);
    std::size_t previous;
    {
        MutexLock guard(a.object->lock);
        // The previous index is read and replaced in one locked step, so runAttempt can tell
        // whether a quiet attempt changes profile.
        previous = a.object->chosen_profile;
        a.object->chosen_profile = a.chosen;
    }
    coreLog("[core] camera %d: using profile %zu (%s) focus=%s", a.camera, a.chosen, profiles[a.chosen].name.c_str(),
            wishes.focus_view ? "true" : "false");
    return previous;
}

Result<StreamAddress> resolveStreamAddress(Attempt& a, const std::string& token) {
    a.progress("ONVIF: resolving stream URI...");
    Result<std::string> body = soapRequestSigned(a.device, getStreamUriBody(token));
    if (!body) return body.error();
    StartTag uri_tag = xmlFindStartTag(*body, 0, "Uri");
    std::optional<std::string_view> uri_text;
    if (uri_tag.found) uri_text = xmlElementText(*body, uri_tag.end, uri_tag.self_closing, "Uri");
    // A missing or empty Uri gives NoStreamUri.
    if (!uri_text || uri_text->empty()) return CoreError::NoStreamUri;
    const std::string advertised = xmlUnescape(*uri_text);

    // host_replaced reports that the advertised host differed from the configured one. Only the
    // advertised URI is logged, through urlForLog.
    HostFixup fixed = fixStreamHost(advertised, a.host);
    if (fixed.host_replaced) {
        coreLog("[core] camera %d: stream URI host mismatch; camera advertised %s", a.camera,
                urlForLog(advertised).c_str());
    }
    std::string scheme;
    Result<StreamAddress> address = streamAddressFor(fixed, a.username, a.password, &scheme);
    // The failure is only logged here and returned unchanged; has_scheme picks which message fits.
    if (!address) {
        if (fixed.has_scheme) {
            coreLog("[core] camera %d: stream URI scheme \"%s\" is not rtsp or rtsps", a.camera, scheme.c_str());
        } else {
            coreLog("[core] camera %d: stream URI has no scheme", a.camera);
        }
    }
    return address;
}

// Starts the stream under the life lock, only while the camera is wanted and
// its attempt was not stopped; the old thread of a hard restart is waited
// for first (abandoned on a stop).
Status startStream(Attempt& a, const StreamAddress& address) {
    a.progress("Opening stream...");
    coreLog("[core] camera %d: starting engine: %s", a.camera, address.address.c_str());
    Status started;
    // A seamless switch is tried only when the attempt keeps the stream and one is playing.
    if (a.keep && isStreaming(a.object->current.load())) {
        bool ran = startWhileWanted(a.object, [&]() REQUIRES(a.object->life_lock) {
            started = startSeamlessSwitch(a.object, a.camera, address.url, a.chosen);
            if (started) changeLife(a.object, LifeEvent::stream_started);
        });
        // A false result means the lambda never ran, because the camera was no longer wanted or
        // was stopped.
        if (!ran) return CoreError::ConnectStopped;
        if (started) {
            coreLog("[core] camera %d: engine started", a.camera);
            return {};
        }
        coreLog("[core] camera %d: seamless setup failed (%s); hard restart", a.camera,
                coreErrorName(started.error()));
        a.quiet = false;  // the playing stream is given up
    }
    StreamState* current = a.object->current.load();
    // The old engine must be idle before startEngine reuses the same StreamState; the wait gives
    // up when this camera's stop is requested.
    requestStreamStop(current);  // a stream still running is restarted
    if (!waitStreamIdle(current, &a.object->stop_requested)) return CoreError::ConnectStopped;
    bool ran = startWhileWanted(a.object, [&]() REQUIRES(a.object->life_lock) {
        {
            MutexLock guard(a.object->lock);
            // The chosen profile is recorded on the stream state before the engine starts; a
            // failed quiet attempt later restores chosen_profile from it.
            current->profile = a.chosen;
        }
        started = startEngine(current, address.url);
        if (started) changeLife(a.object, LifeEvent::stream_started);
    });
    if (!ran) return CoreError::ConnectStopped;
    if (!started) return started;
    coreLog("[core] camera %d: engine started", a.camera);
    return {};
}

void runProbes(Attempt& a) {
    bool suggested = false;
    // suggested, set by ptzProtocolFor, is the only case in which a.model is dereferenced here.
    const uint8_t protocol = ptzProtocolFor(a.record.ptz_protocol, a.model, &suggested);
    if (suggested) {
        coreLog("[ptz] camera %d: model database suggests the %s backend", a.camera, a.model->ptz_backend);
    }
    {
        MutexLock guard(a.object->lock);
        a.object->ptz_protocol = protocol;
    }
    {
        // The area zoom calibration comes from the record and the model match, and its four values
        // are stored together under the control lock.
        const AreaZoomCalibration cal = areaZoomCalibration(a.record, a.model);
        MutexLock guard(a.object->control.lock);
        a.object->control.az_pan_span = cal.pan_span;
        a.object->control.az_tilt_span = cal.tilt_span;
        a.object->control.az_zoom_min = cal.zoom_min;
        a.object->control.az_zoom_max = cal.zoom_max;
    }
    // The web port is clamped to 0..65535 before narrowing: 70000 becomes 65535 and -1 becomes 0.
    const int32_t web = a.record.web_port < 0 ? 0 : (a.record.web_port > 65535 ? 65535 : a.record.web_port);
    // Both probes get the clock offset read earlier and the chosen profile index.
    probePtz(a.object, a.camera, a.host, a.record.onvif_port, static_cast<uint16_t>(web), a.username, a.password,
             a.device.clock_offset_s, a.chosen, a.record.invert_pan != 0, a.record.invert_tilt != 0, protocol);
    probeImaging(a.object, a.camera, a.host, a.record.onvif_port, a.username, a.password, a.device.clock_offset_s,
                 a.chosen);
}

}  // namespace

namespace {

// The attempt proper; a.quiet tells whether the playing stream is kept.
Status runAttempt(Attempt& a) {
    CameraObject* object = a.object;
    const int32_t camera = a.camera;
    // A quiet attempt leaves the UI of the playing stream untouched.
    if (!a.quiet) clearCameraUi(object, camera);
    if (Status s = readConfiguration(a); !s) return s;
    a.progress("ONVIF: querying profiles...");

    a.device.service_url = deviceServiceUrl(a.host, a.record.onvif_port);
    a.device.username = a.username;
    a.device.password = a.password;
    a.device.stop = &object->stop_requested;
    coreLog("[core] onvif getProfiles: %s", a.device.service_url.c_str());
    // The clock offset is stored in the device client before the first signed request.
    a.device.clock_offset_s = readCameraClock(a.device);
    if (a.stopRequested()) return CoreError::ConnectStopped;
    if (Status identity = readIdentity(a); !identity) return identity;

    Result<std::vector<MediaProfile>> profiles = readProfiles(a);
    // A failure seen while a stop is pending is reported as ConnectStopped.
    if (!profiles) return a.stopRequested() ? CoreError::ConnectStopped : profiles.error();
    if (a.stopRequested()) return CoreError::ConnectStopped;
    // A copy is kept because the profiles themselves move into the object; list supplies the
    // chosen token and name below.
    std::vector<MediaProfile> list = *profiles;
    publishProfiles(a, std::move(*profiles));
    const std::size_t previous = chooseAndStore(a, list);

    // A quiet reconnect that lands on the profile already streaming starts nothing, but the probes
    // below still run.
    if (a.quiet && previous == a.chosen) {
        coreLog("[core] camera %d: profile %zu already streaming; nothing to switch", camera, a.chosen);
    } else {
        // The address lookup and the start form one lambda, so the stop checks and the failure
        // handling below cover both.
        Status started = [&]() -> Status {
            Result<StreamAddress> address = resolveStreamAddress(a, list[a.chosen].token);
            if (!address) return a.stopRequested() ? CoreError::ConnectStopped : address.error();
            if (a.stopRequested()) return CoreError::ConnectStopped;
            return startStream(a, *address);
        }();
        if (!started) {
            // The stream that still plays keeps its profile as the chosen one.
            if (a.quiet) {
                MutexLock guard(object->lock);
                object->chosen_profile = object->current.load()->profile;
            }
            return started;
        }
    }
    // Probes run only after the stream started or was kept.
    runProbes(a);
    return {};
}

}  // namespace

Status connectCamera(CameraObject* object, int32_t camera, bool* kept_stream) {
    coreLog("[core] connect worker: start (camera %d)", camera);
    Attempt a;
    a.object = object;
    a.camera = camera;
    {
        MutexLock guard(object->lock);
        // keep_stream is read under the object lock; current is loaded atomically afterwards.
        a.keep = object->keep_stream;
    }
    a.quiet = a.keep && isStreaming(object->current.load());
    Status result = runAttempt(a);
    // quiet is reported as it stands at the end, so a seamless switch that fell back to a hard
    // restart reports false.
    if (kept_stream) *kept_stream = a.quiet;
    return result;
}
