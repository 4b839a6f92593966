"""Media service of the simulated camera: profiles and stream addresses.

State keys: "profiles" (list of {"token", "name", "ptz", "video_source"}),
"stream_uri" (advertised address; "{token}" is replaced by the profile token).
"""

import onvif_common as oc

MEDIA_PATH = "/onvif/media_service"


def profile_xml(p):
    ptz = ""
    if p.get("ptz"):
        ptz = ('<tt:PTZConfiguration token="PTZConfig_1"><tt:Name>PTZ</tt:Name><tt:UseCount>1</tt:UseCount>'
               "<tt:NodeToken>PTZNode_1</tt:NodeToken></tt:PTZConfiguration>")
    # Namespace declarations come before the token, as real cameras write them.
    return ('<trt:Profiles xmlns:tt="%s" fixed="true" token="%s"><tt:Name>%s</tt:Name>'
            '<tt:VideoSourceConfiguration token="VideoSourceConfig_1"><tt:Name>VideoSourceConfig</tt:Name>'
            "<tt:UseCount>3</tt:UseCount><tt:SourceToken>%s</tt:SourceToken>"
            '<tt:Bounds x="0" y="0" width="1920" height="1080"></tt:Bounds></tt:VideoSourceConfiguration>'
            '<tt:VideoEncoderConfiguration token="VideoEncoder_%s"><tt:Name>VideoEncoder</tt:Name>'
            "<tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding></tt:VideoEncoderConfiguration>"
            "%s</trt:Profiles>" % (oc.NS["tt"], p["token"], oc.xml_escape(p["name"]), p.get("video_source", ""),
                                   p["token"], ptz))


def get_profiles(camera, req):
    with camera.lock:
        profiles = list(camera.state["profiles"])
    return "<trt:GetProfilesResponse>%s</trt:GetProfilesResponse>" % "".join(profile_xml(p) for p in profiles)


def get_stream_uri(camera, req):
    token = req.element_text("ProfileToken", "")
    with camera.lock:
        tokens = [p["token"] for p in camera.state["profiles"]]
        uri = camera.state["stream_uri"].replace("{token}", token)
    if token not in tokens:
        return oc.fault("ter:InvalidArgVal", "No such profile", 400)
    return ("<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>%s</tt:Uri>"
            "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false"
            "</tt:InvalidAfterReboot><tt:Timeout>PT60S</tt:Timeout></trt:MediaUri></trt:GetStreamUriResponse>"
            % oc.xml_escape(uri))


def register(sim):
    sim.service(oc.NS["trt"], MEDIA_PATH)
    sim.operation("GetProfiles", get_profiles)
    sim.operation("GetStreamUri", get_stream_uri)
