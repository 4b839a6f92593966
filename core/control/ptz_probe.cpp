/*
 * Decides which back end steers a camera's PTZ and records it in the camera's ControlState.
 * probePtz first wipes earlier PTZ data, then, depending on the backend value, probes Dahua RPC2
 * or the ONVIF PTZ service and may fall back to the other. A successful probe stores address,
 * credentials and capabilities through storeCommon under control.lock, publishes caps and presets,
 * then starts the command worker. probeOnvif holds object.lock inside control.lock, while the
 * Dahua path takes the two locks one after the other.
 */
#include "core/control/ptz_probe.h"

#include <string>
#include <vector>

#include "boundary/bridge.h"
#include "boundary/coded_values.h"
#include "core/camera_manager.h"
#include "core/control/command_worker.h"
#include "core/control/control_addresses.h"
#include "core/control/control_text.h"
#include "core/control/dahua_session.h"
#include "core/control/ptz_presets.h"
#include "core/camera_lifecycle.h"
#include "core/core_log.h"
#include "core/xml/xml_scanner.h"
#include "foundation/ptz_protocols.h"

namespace {
constexpr const char* kGetConfigurations =
    "<tptz:GetConfigurations xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\"/>";

// Copies of probePtz's arguments, so both probes and the fallback test share one set.
struct ProbeArgs {
    CameraObject* object;
    int32_t camera;
    std::string host;
    uint16_t onvif_port, web_port;
    std::string username, password;
    int64_t clock_offset_s;
    uint64_t chosen_profile;
    bool invert_pan, invert_tilt;
    const std::atomic<bool>* stop;  // the camera's stop request: ends every probe request early
};

// Forgets the PTZ part of an earlier connect before this one is probed, so a
// camera that no longer offers PTZ keeps nothing of its old control data.
void forgetPtz(ControlState& c) REQUIRES(c.lock) {
    c.ptz_address.clear();
    c.user_name.clear();
    c.password.clear();
    c.ptz_profile_tokens.clear();
    c.ptz_token_index = 0;
    c.caps = PtzCapabilityRecord{};
    // The reset value is the ONVIF protocol, which is also the row ptzBackendRow returns for
    // unknown values.
    c.backend = PTZ_PROTOCOL_ONVIF;
    c.clock_offset = 0;
    c.onvif_stop_address.clear();
    c.onvif_stop_token.clear();
    c.onvif_stop_clock_offset = 0;
}

// backend: the protocol value of the back end that steers the camera now.
void storeCommon(ControlState& c, const ProbeArgs& a, uint8_t backend, std::string address) REQUIRES(c.lock) {
    // freeControlState and forgetPtz run first, so the fields below start from a cleared state;
    // this also clears the onvif_stop fields, which is why probeDahua fills those only after
    // storeCommon.
    freeControlState(c);
    forgetPtz(c);
    c.backend = backend;
    c.accepting = true;
    // Only the ONVIF back end uses the clock offset; Dahua keeps 0.
    c.clock_offset = backend == PTZ_PROTOCOL_ONVIF ? a.clock_offset_s : 0;
    c.invert_pan = a.invert_pan;
    c.invert_tilt = a.invert_tilt;
    c.ptz_address = std::move(address);
    c.user_name = a.username;
    c.password = a.password;
    c.ptz_token_index = 0;
    ++c.generation;
}

std::string dahuaAddress(const ProbeArgs& a) {
    // A web port of 0 counts as unknown, so the ONVIF port is used: web 0 and ONVIF 8080 give an
    // address on 8080.
    uint16_t port = a.web_port != 0 ? a.web_port : a.onvif_port;
    return cameraServiceUrl(a.host, port, "");
}

// The login's failure when the Dahua back end cannot be used.
Status probeDahua(const ProbeArgs& a) {
    std::string address = dahuaAddress(a);
    DahuaSession client = newDahuaClient(address, a.username, a.password);
    client.stop = a.stop;
    Status login = dahuaLogin(client);
    // A failed login returns before anything is stored, leaving the state forgetPtz left behind.
    if (!login) {
        coreLog("[ptz] camera %d: Dahua RPC login failed (%s)", a.camera, coreErrorName(login.error()));
        return login;
    }
    // The login here only tests the credentials; the session is logged out and freed at once.
    dahuaLogout(client);
    freeDahuaClient(client);
    coreLog("[ptz] camera %d: using Dahua RPC backend (pan/tilt/zoom)", a.camera);
    {
        MutexLock guard(a.object->control.lock);
        storeCommon(a.object->control, a, PTZ_PROTOCOL_DAHUA, address);
        // The Dahua back end gets a fixed capability record instead of one read from the camera.
        a.object->control.caps = PtzCapabilityRecord{0, true, true, false, false, false, false, false};
    }
    std::string token;
    bool has_token = false;
    {
        MutexLock guard(a.object->lock);
        if (a.chosen_profile < a.object->profiles.size()) {
            token = a.object->profiles[a.chosen_profile].token;
            has_token = true;
        }
    }
    std::vector<PresetEntry> kept;
    // Presets and the ONVIF stop route are set up only when the chosen profile index names a
    // listed profile.
    if (has_token) {
        OnvifClient onvif{ptzServiceUrl(a.host, a.onvif_port), a.username, a.password, a.clock_offset_s, a.stop};
        {
            // The camera listed its ONVIF profiles: a stop the Dahua device
            // refuses can still be sent to its ONVIF PTZ service, whatever its
            // preset list answers.
            MutexLock guard(a.object->control.lock);
            a.object->control.onvif_stop_address = onvif.service_url;
            a.object->control.onvif_stop_token = token;
            a.object->control.onvif_stop_clock_offset = a.clock_offset_s;
        }
        auto presets = getPresets(onvif, token, PRESET_LIST_CAP);
        if (!presets) {
            coreLog("[ptz] camera %d: ONVIF preset list for the Dahua backend failed (%s)", a.camera,
                    coreErrorName(presets.error()));
        } else {
            for (auto& p : *presets) {
                // Only presets whose token parseNumberRule accepts are kept; a failed preset
                // request leaves the list empty, but the probe still succeeds.
                if (parseNumberRule(p.token)) kept.push_back(std::move(p));
            }
        }
    }
    PtzCaps caps = packPtzCaps(PtzCapabilityRecord{0, true, true, false, false, false, false, false});
    // max_presets here is the number of kept presets, not a limit reported by the camera.
    caps.max_presets = static_cast<uint32_t>(kept.size());
    publishWhileWanted(a.object, [&] { publishPtz(a.camera, caps, kept); });
    startCommandWorker(a.object, a.camera);
    return {};
}

// Whether a camera whose Dahua login failed is probed for ONVIF PTZ instead:
// never after a wrong password; after any other failure when the back end was
// only the model table's suggestion; after an answer that cannot be read
// also when the user chose the Dahua back end.
bool fallsBackToOnvif(const ProbeArgs& a, CoreError login_error) {
    if (login_error == CoreError::LoginFailed) return false;
    if (login_error == CoreError::MalformedResponse) return true;
    // Only other errors reach the model-table test, and without a valid record copy the answer is
    // no.
    MutexLock guard(a.object->lock);
    return a.object->record_copy_valid && knownPtzProtocol(a.object->record_copy.ptz_protocol) == PTZ_PROTOCOL_AUTO;
}

enum class OnvifProbeEnd { done, no_ptz };

// The node token of the first PTZConfiguration, or NoPtz.
Result<std::string> readNodeToken(const OnvifClient& client) {
    // GetConfigurations carries no profile token, so the first PTZConfiguration in the answer is
    // used whatever profile was chosen.
    auto body = onvifCall(client, kGetConfigurations);
    if (!body) return body.error();
    StartTag conf = xmlFindStartTag(*body, 0, "PTZConfiguration");
    if (!conf.found) return CoreError::NoPtz;
    auto token = xmlAttr(conf.attributes, "token");
    if (!token) return CoreError::NoPtz;
    StartTag node = xmlFindStartTag(*body, conf.end, "NodeToken");
    // NodeToken is searched from the end of the configuration's start tag; when it is missing or
    // unreadable, the configuration's own token attribute is returned as the node token.
    if (node.found) {
        auto text = xmlElementText(*body, node.end, node.self_closing, "NodeToken");
        if (text) return std::string(*text);
    }
    return std::string(*token);
}

Result<PtzCapabilityRecord> readNode(const OnvifClient& client, const std::string& node_token) {
    auto body = onvifCall(client, "<tptz:GetNode xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\"><tptz:NodeToken>" +
                                      node_token + "</tptz:NodeToken></tptz:GetNode>");
    if (!body) return body.error();
    StartTag spaces = xmlFindStartTag(*body, 0, "SupportedPTZSpaces");
    if (!spaces.found) return CoreError::NoPtz;
    // Each capability is the presence of its space element anywhere after the SupportedPTZSpaces
    // start tag.
    auto has = [&](const char* name) { return xmlFindStartTag(*body, spaces.end, name).found; };
    PtzCapabilityRecord caps;
    caps.continuous_pan_tilt = has("ContinuousPanTiltVelocitySpace");
    caps.continuous_zoom = has("ContinuousZoomVelocitySpace");
    caps.absolute_pan_tilt = has("AbsolutePanTiltPositionSpace");
    caps.absolute_zoom = has("AbsoluteZoomPositionSpace");
    caps.relative_pan_tilt = has("RelativePanTiltTranslationSpace");
    caps.relative_zoom = has("RelativeZoomTranslationSpace");
    StartTag home = xmlFindStartTag(*body, 0, "HomeSupported");
    if (home.found) {
        auto text = xmlElementText(*body, home.end, home.self_closing, "HomeSupported");
        // Only the exact text "true" sets home.
        caps.home = text && *text == "true";
    }
    StartTag max = xmlFindStartTag(*body, 0, "MaximumNumberOfPresets");
    if (max.found) {
        auto text = xmlElementText(*body, max.end, max.self_closing, "MaximumNumberOfPresets");
        auto n = text ? parseNumberRule(*text) : std::nullopt;
        // Missing or unparseable text gives 0, which makes refreshPresets skip the preset request.
        caps.max_presets = n.value_or(0);
    }
    return caps;
}

OnvifProbeEnd probeOnvif(const ProbeArgs& a) {
    std::string address = ptzServiceUrl(a.host, a.onvif_port);
    OnvifClient client{address, a.username, a.password, a.clock_offset_s, a.stop};
    auto node_token = readNodeToken(client);
    // Only NoPtz from the configuration read yields no_ptz, the one result that lets probePtz try
    // Dahua; other errors, and every failure after this point, end as done after a log line.
    if (!node_token) {
        if (node_token.error() == CoreError::NoPtz) return OnvifProbeEnd::no_ptz;
        coreLog("[ptz] camera %d: configuration probe failed (%s)", a.camera, coreErrorName(node_token.error()));
        return OnvifProbeEnd::done;
    }
    auto caps = readNode(client, *node_token);
    if (!caps) {
        coreLog("[ptz] camera %d: capabilities probe failed (%s)", a.camera, coreErrorName(caps.error()));
        return OnvifProbeEnd::done;
    }
    coreLog("[ptz] camera %d: continuous pantilt=%s zoom=%s, absolute pantilt=%s zoom=%s, relative pantilt=%s "
            "zoom=%s, home=%s, max_presets=%u",
            a.camera, boolWord(caps->continuous_pan_tilt), boolWord(caps->continuous_zoom),
            boolWord(caps->absolute_pan_tilt), boolWord(caps->absolute_zoom), boolWord(caps->relative_pan_tilt),
            boolWord(caps->relative_zoom), boolWord(caps->home), caps->max_presets);
    bool has_tokens = false;
    {
        ControlState& c = a.object->control;
        MutexLock control_guard(c.lock);
        storeCommon(c, a, PTZ_PROTOCOL_ONVIF, address);
        c.caps = *caps;
        CameraObject& o = *a.object;
        MutexLock object_guard(o.lock);
        // The chosen profile's token goes first, whether or not that profile has PTZ, then every
        // other PTZ profile: with three profiles, chosen 1 and has_ptz true, false, true, the
        // order is profiles 1, 0, 2.
        if (a.chosen_profile < o.profiles.size()) c.ptz_profile_tokens.push_back(o.profiles[a.chosen_profile].token);
        for (size_t i = 0; i < o.profiles.size(); ++i) {
            if (i != a.chosen_profile && o.profiles[i].has_ptz) c.ptz_profile_tokens.push_back(o.profiles[i].token);
        }
        has_tokens = !c.ptz_profile_tokens.empty();
        // The ONVIF row steers through profile tokens, so with none the store is undone and the
        // camera's UI is cleared.
        if (!has_tokens) forgetPtz(c);
    }
    if (!has_tokens) {
        clearCameraUi(a.object, a.camera);
        return OnvifProbeEnd::done;
    }
    // refreshPresets reads token index 0, which is the chosen profile when it is listed; a publish
    // failure is logged, and the worker still starts.
    Status published = refreshPresets(a.object, a.camera, client);
    if (!published) coreLog("[ptz] camera %d: publish failed (%s)", a.camera, coreErrorName(published.error()));
    startCommandWorker(a.object, a.camera);
    return OnvifProbeEnd::done;
}
}  // namespace

void probePtz(CameraObject* object, int32_t camera, const std::string& host, uint16_t onvif_port, uint16_t web_port,
              const std::string& username, const std::string& password, int64_t clock_offset_s,
              uint64_t chosen_profile, bool invert_pan, bool invert_tilt, uint8_t backend) {
    ProbeArgs a{object, camera, host, onvif_port, web_port, username, password, clock_offset_s, chosen_profile,
                invert_pan, invert_tilt, &object->stop_requested};
    {
        MutexLock guard(object->control.lock);
        // Cleared up front, so every failing path below leaves no PTZ data from the earlier
        // connect.
        forgetPtz(object->control);
    }
    if (backend == PTZ_PROTOCOL_DAHUA) {
        Status dahua = probeDahua(a);
        // A Dahua success, or a failure that fallsBackToOnvif rejects, ends here; otherwise ONVIF
        // is probed once, with no way back to Dahua.
        if (dahua || !fallsBackToOnvif(a, dahua.error())) return;
        coreLog("[ptz] camera %d: Dahua RPC backend unusable (%s); falling back to the ONVIF PTZ probe", camera,
                coreErrorName(dahua.error()));
        (void)probeOnvif(a);
        return;
    }
    // Any other backend value probes ONVIF first; Dahua is tried afterwards only for AUTO, and
    // only when the camera reported no PTZ configuration.
    if (probeOnvif(a) == OnvifProbeEnd::no_ptz && backend == PTZ_PROTOCOL_AUTO) {
        coreLog("[ptz] camera %d: no ONVIF PTZ; trying the Dahua RPC backend", camera);
        (void)probeDahua(a);
    }
}
