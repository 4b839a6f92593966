"""PTZ service of the simulated camera, with a position that moves as a
camera's does: continuous moves run at their velocity until their Timeout (or
a Stop), absolute/relative moves, home and presets slew at a fixed speed.

State keys (set with /_control "state"):
  ptz_configured     bool: GetConfigurations lists a PTZConfiguration
  ptz_config_token   its token ("PTZConfig_1"); ptz_node_token: its NodeToken
                     (None leaves NodeToken out)
  ptz_spaces         names of the SupportedPTZSpaces the node lists
  ptz_home_supported HomeSupported text; ptz_max_presets: MaximumNumberOfPresets text
  ptz_presets        [{"token", "name", "pan", "tilt", "zoom"}]; names stored raw
                     (the XML text as the camera writes it)
  ptz_fault_tokens   profile tokens answered with a fault
  ptz_wellformed_fault  SetPreset is answered with a ter:WellFormed fault (as it
                     is for a name with control bytes XML 1.0 cannot carry)
  ptz_reject_fractional  a Timeout with a fraction is answered with a fault
  ptz_home           [pan, tilt, zoom] of the home position
  ptz_position       [pan, tilt, zoom] (read-only view, updated on each call
                     and every 250 ms, as a camera reports its position)
  ptz_moving         true while the camera is still moving (same updates)
  ptz_expired        times at which a continuous move ran out its Timeout
                     and the camera stopped by itself (same updates)
  ptz_log            every PTZ request: {"t", "op", "token", ...its values}
"""

import re
import threading
import time

import onvif_common as oc

PTZ_PATH = "/onvif/ptz_service"
CONTINUOUS_RATE = 0.5   # position units per second at velocity 1
SLEW_RATE = 1.0         # position units per second for absolute, home and preset moves
ALL_SPACES = ["AbsolutePanTiltPositionSpace", "AbsoluteZoomPositionSpace", "RelativePanTiltTranslationSpace",
              "RelativeZoomTranslationSpace", "ContinuousPanTiltVelocitySpace", "ContinuousZoomVelocitySpace"]

_motion_lock = threading.Lock()


class Motion:
    """Position, velocity (until a time) and slew target of the camera."""

    def __init__(self):
        self.pos = [0.0, 0.0, 0.0]
        self.vel = [0.0, 0.0, 0.0]
        self.until = 0.0
        self.target = None
        self.t = time.time()
        self.expired = []  # when continuous moves ran out their timeout

    def advance(self, now):
        dt_total = max(0.0, now - self.t)
        if any(self.vel):
            end = min(now, self.until)
            dt = max(0.0, end - self.t)
            for i in range(3):
                self.pos[i] += self.vel[i] * CONTINUOUS_RATE * dt
            if now >= self.until:
                self.vel = [0.0, 0.0, 0.0]
                self.expired.append(self.until)
        if self.target is not None:
            step = SLEW_RATE * dt_total
            done = True
            for i in range(3):
                d = self.target[i] - self.pos[i]
                if abs(d) <= step:
                    self.pos[i] = self.target[i]
                else:
                    self.pos[i] += step if d > 0 else -step
                    done = False
            if done:
                self.target = None
        self.pos[0] = max(-1.0, min(1.0, self.pos[0]))
        self.pos[1] = max(-1.0, min(1.0, self.pos[1]))
        self.pos[2] = max(0.0, min(1.0, self.pos[2]))
        self.t = now

    def moving(self):
        return any(self.vel) or self.target is not None


def motion(camera):
    m = getattr(camera, "ptz_motion", None)
    if m is None:
        m = Motion()
        camera.ptz_motion = m
    return m


def attr(text, element, name):
    m = re.search(r"<(?:[\w.-]+:)?%s\b([^>]*)>" % element, text)
    if not m:
        return None
    a = re.search(r'\b%s\s*=\s*"([^"]*)"' % name, m.group(1))
    return float(a.group(1)) if a else None


def parse_duration(text):
    m = re.fullmatch(r"PT(\d+(?:\.\d+)?)S", text or "")
    return float(m.group(1)) if m else None


def raw_text(req, local_name):
    m = re.search(r"<(?:[\w.-]+:)?%s\b[^>]*>(.*?)</(?:[\w.-]+:)?%s>" % (local_name, local_name), req.text, re.S)
    return m.group(1) if m else None


def log_and_update(camera, op, req, **values):
    now = time.time()
    with camera.lock:
        m = motion(camera)
        m.advance(now)
        entry = {"t": req.arrival, "op": op, "token": req.element_text("ProfileToken", "")}
        entry.update(values)
        camera.state.setdefault("ptz_log", []).append(entry)
        return m


def publish(camera, m):
    camera.state["ptz_position"] = [round(v, 6) for v in m.pos]
    camera.state["ptz_moving"] = m.moving()
    camera.state["ptz_expired"] = list(m.expired)


def token_fault(camera, req):
    token = req.element_text("ProfileToken", "")
    with camera.lock:
        tokens = [p["token"] for p in camera.state["profiles"]]
        faulty = camera.state.get("ptz_fault_tokens", [])
    if token not in tokens or token in faulty:
        return oc.fault("ter:InvalidArgVal", "No PTZ configuration in profile " + oc.xml_escape(token), 400)
    return None


def get_configurations(camera, req):
    with camera.lock:
        configured = camera.state.get("ptz_configured", True)
        token = camera.state.get("ptz_config_token", "PTZConfig_1")
        node = camera.state.get("ptz_node_token", "PTZNode_1")
    body = ""
    if configured:
        node_xml = "" if node is None else "<tt:NodeToken>%s</tt:NodeToken>" % node
        token_attr = "" if token is None else ' token="%s"' % token
        body = "<tptz:PTZConfiguration%s><tt:Name>PTZ</tt:Name><tt:UseCount>1</tt:UseCount>%s" \
               "</tptz:PTZConfiguration>" % (token_attr, node_xml)
    log_and_update(camera, "GetConfigurations", req)
    return "<tptz:GetConfigurationsResponse>%s</tptz:GetConfigurationsResponse>" % body


def get_node(camera, req):
    node = req.element_text("NodeToken", "")
    with camera.lock:
        spaces = camera.state.get("ptz_spaces", ALL_SPACES)
        home = camera.state.get("ptz_home_supported", "true")
        max_presets = camera.state.get("ptz_max_presets", "8")
    log_and_update(camera, "GetNode", req, node=node)
    items = "".join("<tt:%s><tt:URI>http://www.onvif.org/ver10/tptz/%s</tt:URI></tt:%s>" % (s, s, s) for s in spaces)
    return ('<tptz:GetNodeResponse><tptz:PTZNode token="%s" FixedHomePosition="false"><tt:Name>Node</tt:Name>'
            "<tt:SupportedPTZSpaces>%s</tt:SupportedPTZSpaces>"
            "<tt:MaximumNumberOfPresets>%s</tt:MaximumNumberOfPresets><tt:HomeSupported>%s</tt:HomeSupported>"
            "</tptz:PTZNode></tptz:GetNodeResponse>" % (oc.xml_escape(node), items, max_presets, home))


def continuous_move(camera, req):
    x, y, z = attr(req.text, "PanTilt", "x"), attr(req.text, "PanTilt", "y"), attr(req.text, "Zoom", "x")
    timeout_text = req.element_text("Timeout")
    m = log_and_update(camera, "ContinuousMove", req, x=x, y=y, zoom=z, timeout=timeout_text)
    problem = token_fault(camera, req)
    if problem:
        return problem
    seconds = parse_duration(timeout_text) if timeout_text is not None else 10.0
    with camera.lock:
        reject = camera.state.get("ptz_reject_fractional", False)
    if seconds is None or (reject and "." in (timeout_text or "")):
        return oc.fault("ter:InvalidArgVal", "Timeout not supported", 400)
    with camera.lock:
        m.target = None
        m.vel = [x or 0.0, y or 0.0, z or 0.0]
        m.until = time.time() + seconds
        publish(camera, m)
    return "<tptz:ContinuousMoveResponse/>"


def relative_move(camera, req):
    x, y, z = attr(req.text, "PanTilt", "x"), attr(req.text, "PanTilt", "y"), attr(req.text, "Zoom", "x")
    m = log_and_update(camera, "RelativeMove", req, x=x, y=y, zoom=z)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        m.vel = [0.0, 0.0, 0.0]
        m.target = [m.pos[0] + (x or 0), m.pos[1] + (y or 0), m.pos[2] + (z or 0)]
        publish(camera, m)
    return "<tptz:RelativeMoveResponse/>"


def absolute_move(camera, req):
    x, y, z = attr(req.text, "PanTilt", "x"), attr(req.text, "PanTilt", "y"), attr(req.text, "Zoom", "x")
    m = log_and_update(camera, "AbsoluteMove", req, x=x, y=y, zoom=z)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        m.vel = [0.0, 0.0, 0.0]
        m.target = [m.pos[0] if x is None else x, m.pos[1] if y is None else y, m.pos[2] if z is None else z]
        publish(camera, m)
    return "<tptz:AbsoluteMoveResponse/>"


def stop(camera, req):
    pan_tilt = req.element_text("PanTilt", "true") == "true"
    zoom = req.element_text("Zoom", "true") == "true"
    m = log_and_update(camera, "Stop", req, pan_tilt=pan_tilt, zoom=zoom)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        if pan_tilt:
            m.vel[0] = m.vel[1] = 0.0
        if zoom:
            m.vel[2] = 0.0
        if pan_tilt and zoom:
            m.target = None
        publish(camera, m)
    return "<tptz:StopResponse/>"


def goto_home(camera, req):
    m = log_and_update(camera, "GotoHomePosition", req)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        m.vel = [0.0, 0.0, 0.0]
        m.target = list(camera.state.get("ptz_home", [0.0, 0.0, 0.0]))
        publish(camera, m)
    return "<tptz:GotoHomePositionResponse/>"


def get_status(camera, req):
    m = log_and_update(camera, "GetStatus", req)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        publish(camera, m)
        p = list(m.pos)
        moving = "MOVING" if m.moving() else "IDLE"
    return ("<tptz:GetStatusResponse><tptz:PTZStatus><tt:Position>"
            '<tt:PanTilt x="%.6f" y="%.6f" space="http://www.onvif.org/ver10/tptz/PanTiltSpaces/'
            'PositionGenericSpace"/><tt:Zoom x="%.6f" space="http://www.onvif.org/ver10/tptz/ZoomSpaces/'
            'PositionGenericSpace"/></tt:Position><tt:MoveStatus><tt:PanTilt>%s</tt:PanTilt><tt:Zoom>%s</tt:Zoom>'
            "</tt:MoveStatus><tt:UtcTime>2026-01-01T00:00:00Z</tt:UtcTime></tptz:PTZStatus>"
            "</tptz:GetStatusResponse>" % (p[0], p[1], p[2], moving, moving))


def get_presets(camera, req):
    log_and_update(camera, "GetPresets", req)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        presets = list(camera.state.get("ptz_presets", []))
    items = "".join('<tptz:Preset token="%s"><tt:Name>%s</tt:Name><tt:PTZPosition>'
                    '<tt:PanTilt x="%s" y="%s"/><tt:Zoom x="%s"/></tt:PTZPosition></tptz:Preset>'
                    % (p["token"], p["name"], p.get("pan", 0), p.get("tilt", 0), p.get("zoom", 0))
                    for p in presets)
    return "<tptz:GetPresetsResponse>%s</tptz:GetPresetsResponse>" % items


def set_preset(camera, req):
    name = raw_text(req, "PresetName")
    m = log_and_update(camera, "SetPreset", req, name=name)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        malformed = camera.state.get("ptz_wellformed_fault", False)
    if malformed or (name is not None and re.search(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", name)):
        return oc.fault("ter:WellFormed", "Not well-formed XML", 400)
    if name is None or "<" in name or re.search(r"&(?!(amp|lt|gt|quot|apos);)", name):
        return oc.fault("ter:InvalidArgVal", "Bad preset name", 400)
    with camera.lock:
        presets = camera.state.setdefault("ptz_presets", [])
        n = camera.state.get("_ptz_next_preset", 100)
        camera.state["_ptz_next_preset"] = n + 1
        token = "Preset_%d" % n
        presets.append({"token": token, "name": name, "pan": m.pos[0], "tilt": m.pos[1], "zoom": m.pos[2]})
    return "<tptz:SetPresetResponse><tptz:PresetToken>%s</tptz:PresetToken></tptz:SetPresetResponse>" % token


def find_preset(camera, token):
    for p in camera.state.get("ptz_presets", []):
        if p["token"] == token:
            return p
    return None


def remove_preset(camera, req):
    token = raw_text(req, "PresetToken")
    log_and_update(camera, "RemovePreset", req, preset=token)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        p = find_preset(camera, token)
        if p is None:
            return oc.fault("ter:NoToken", "No such preset", 400)
        camera.state["ptz_presets"].remove(p)
    return "<tptz:RemovePresetResponse/>"


def goto_preset(camera, req):
    token = raw_text(req, "PresetToken")
    m = log_and_update(camera, "GotoPreset", req, preset=token)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        p = find_preset(camera, token)
        if p is None:
            return oc.fault("ter:NoToken", "No such preset", 400)
        m.vel = [0.0, 0.0, 0.0]
        m.target = [p.get("pan", 0), p.get("tilt", 0), p.get("zoom", 0)]
        publish(camera, m)
    return "<tptz:GotoPresetResponse/>"


REPORT_INTERVAL = 0.25


def report_position(camera):
    """Updates the published position and motion state every 250 ms."""
    while True:
        time.sleep(REPORT_INTERVAL)
        with camera.lock:
            m = motion(camera)
            m.advance(time.time())
            publish(camera, m)


def register(sim):
    threading.Thread(target=report_position, args=(sim.camera,), daemon=True).start()
    sim.service(oc.NS["tptz"], PTZ_PATH)
    ns = oc.NS["tptz"]
    for name, handler in (("GetConfigurations", get_configurations), ("GetNode", get_node),
                          ("ContinuousMove", continuous_move), ("RelativeMove", relative_move),
                          ("AbsoluteMove", absolute_move), ("Stop", stop), ("GotoHomePosition", goto_home),
                          ("GetStatus", get_status), ("GetPresets", get_presets), ("SetPreset", set_preset),
                          ("RemovePreset", remove_preset), ("GotoPreset", goto_preset)):
        sim.operation(name, handler, namespace=ns)
