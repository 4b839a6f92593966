"""Imaging service of the simulated camera: focus (continuous and relative
moves, stop, auto mode) and iris.

State keys:
  imaging_focus           bool: the settings carry a Focus part
  imaging_auto_focus_mode AutoFocusMode text ("AUTO", "MANUAL"; None leaves it out)
  imaging_iris            IrisLevel value (None leaves it out)
  imaging_move_options    list of "Continuous" / "Relative"
  imaging_stop_supported  bool: Stop is answered (else a fault)
  imaging_reject_fractional  a focus Timeout with a fraction is answered with a fault
  imaging_xaddr           when set, GetServices lists this address for imaging
  imaging_fault_settings  GetImagingSettings answers with a fault
  imaging_log             every imaging request: {"t", "op", "token", ...values}
"""

import re
import time

import onvif_common as oc

IMAGING_PATH = "/onvif/imaging_service"


def log(camera, op, req, **values):
    entry = {"t": req.arrival, "op": op, "token": req.element_text("VideoSourceToken", "")}
    entry.update(values)
    with camera.lock:
        camera.state.setdefault("imaging_log", []).append(entry)


def token_fault(camera, req):
    token = req.element_text("VideoSourceToken", "")
    with camera.lock:
        sources = {p.get("video_source") for p in camera.state["profiles"]}
    if token not in sources:
        return oc.fault("ter:InvalidArgVal", "No such video source", 400)
    return None


def get_imaging_settings(camera, req):
    log(camera, "GetImagingSettings", req)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        s = dict(camera.state)
    if s.get("imaging_fault_settings"):
        return oc.fault("ter:ActionNotSupported", "No imaging", 400, "env:Receiver")
    focus = ""
    if s.get("imaging_focus", True):
        mode = s.get("imaging_auto_focus_mode", "MANUAL")
        focus = "<tt:Focus>%s<tt:DefaultSpeed>1</tt:DefaultSpeed></tt:Focus>" % (
            "" if mode is None else "<tt:AutoFocusMode>%s</tt:AutoFocusMode>" % mode)
    iris = s.get("imaging_iris", 0.5)
    exposure = "" if iris is None else \
        "<tt:Exposure><tt:Mode>MANUAL</tt:Mode><tt:IrisLevel>%s</tt:IrisLevel></tt:Exposure>" % iris
    return ("<timg:GetImagingSettingsResponse><timg:ImagingSettings><tt:Brightness>50</tt:Brightness>%s%s"
            "</timg:ImagingSettings></timg:GetImagingSettingsResponse>" % (exposure, focus))


def get_move_options(camera, req):
    log(camera, "GetMoveOptions", req)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        options = camera.state.get("imaging_move_options", ["Continuous", "Relative"])
    parts = ""
    if "Continuous" in options:
        parts += "<tt:Continuous><tt:Speed><tt:Min>-1</tt:Min><tt:Max>1</tt:Max></tt:Speed></tt:Continuous>"
    if "Relative" in options:
        parts += ("<tt:Relative><tt:Distance><tt:Min>-1</tt:Min><tt:Max>1</tt:Max></tt:Distance>"
                  "<tt:Speed><tt:Min>0</tt:Min><tt:Max>1</tt:Max></tt:Speed></tt:Relative>")
    return "<timg:GetMoveOptionsResponse><timg:MoveOptions>%s</timg:MoveOptions></timg:GetMoveOptionsResponse>" \
        % parts


def move(camera, req):
    if re.search(r"<(?:[\w.-]+:)?Relative\b", req.text):
        log(camera, "Move", req, kind="relative", distance=req.element_text("Distance"))
    else:
        log(camera, "Move", req, kind="continuous", speed=req.element_text("Speed"),
            timeout=req.element_text("Timeout"))
    problem = token_fault(camera, req)
    if problem:
        return problem
    timeout = req.element_text("Timeout") or ""
    with camera.lock:
        reject = camera.state.get("imaging_reject_fractional", False)
    if reject and re.fullmatch(r"PT\d+\.\d*[1-9]\d*S", timeout):
        return oc.fault("ter:InvalidArgVal", "Timeout not supported", 400)
    return "<timg:MoveResponse/>"


def stop(camera, req):
    log(camera, "Stop", req)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        supported = camera.state.get("imaging_stop_supported", True)
    if not supported:
        return oc.fault("ter:ActionNotSupported", "Stop not supported", 400, "env:Receiver")
    return "<timg:StopResponse/>"


def set_imaging_settings(camera, req):
    mode = req.element_text("AutoFocusMode")
    iris = req.element_text("IrisLevel")
    log(camera, "SetImagingSettings", req, auto_focus_mode=mode, iris=iris)
    problem = token_fault(camera, req)
    if problem:
        return problem
    with camera.lock:
        if mode is not None:
            camera.state["imaging_auto_focus_mode"] = mode
        if iris is not None:
            camera.state["imaging_iris"] = float(iris)
    return "<timg:SetImagingSettingsResponse/>"


def wrap_get_services(sim):
    """Lets a test make the camera report its own imaging address."""
    original = sim.ops.get((None, "GetServices"))
    if original is None:
        return
    handler, signed = original

    def get_services(camera, req):
        body = handler(camera, req)
        with camera.lock:
            xaddr = camera.state.get("imaging_xaddr")
        if xaddr and isinstance(body, str):
            body = re.sub(r"(<tds:Namespace>%s</tds:Namespace><tds:XAddr>)[^<]*" % re.escape(oc.NS["timg"]),
                          lambda m: m.group(1) + oc.xml_escape(xaddr), body)
        return body
    sim.operation("GetServices", get_services, signed=signed)


def register(sim):
    sim.service(oc.NS["timg"], IMAGING_PATH)
    ns = oc.NS["timg"]
    for name, handler in (("GetImagingSettings", get_imaging_settings), ("GetMoveOptions", get_move_options),
                          ("Move", move), ("Stop", stop), ("SetImagingSettings", set_imaging_settings)):
        sim.operation(name, handler, namespace=ns)
    wrap_get_services(sim)
