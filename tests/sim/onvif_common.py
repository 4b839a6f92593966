"""Shared pieces of the simulated ONVIF camera (see onvif_camera.py for the
plug-in interface): namespaces, envelopes, fault replies, the parsed request,
and the WS-Security UsernameToken check a real camera makes."""

import base64
import calendar
import hashlib
import re
import time

NS = {
    "env": "http://www.w3.org/2003/05/soap-envelope",
    "tds": "http://www.onvif.org/ver10/device/wsdl",
    "trt": "http://www.onvif.org/ver10/media/wsdl",
    "tt": "http://www.onvif.org/ver10/schema",
    "tptz": "http://www.onvif.org/ver20/ptz/wsdl",
    "timg": "http://www.onvif.org/ver20/imaging/wsdl",
    "ter": "http://www.onvif.org/ver10/error",
    "wsse": "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd",
    "wsu": "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd",
}

PASSWORD_DIGEST = ("http://docs.oasis-open.org/wss/2004/01/"
                   "oasis-200401-wss-username-token-profile-1.0#PasswordDigest")


class Reply:
    """A complete HTTP answer. Handlers may return one instead of a body string."""

    def __init__(self, status=200, body=b"", content_type="application/soap+xml; charset=utf-8",
                 reason=None):
        self.status = status
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.content_type = content_type
        self.reason = reason


def envelope(body_xml):
    """A SOAP 1.2 document around the inner Body content, shaped like real
    cameras' answers (namespace declarations on the Envelope)."""
    decls = " ".join('xmlns:%s="%s"' % (p, NS[p]) for p in ("env", "tds", "trt", "tt", "tptz", "timg", "ter"))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            "<env:Envelope %s><env:Header/><env:Body>%s</env:Body></env:Envelope>" % (decls, body_xml))


def ok(body_xml):
    return Reply(200, envelope(body_xml))


def fault(subcode="ter:NotAuthorized", reason="Sender not Authorized", status=400, code="env:Sender"):
    """A SOAP fault answer (reason=None leaves the Reason/Text out)."""
    text = "" if reason is None else \
        '<env:Reason><env:Text xml:lang="en">%s</env:Text></env:Reason>' % reason
    body = ("<env:Fault><env:Code><env:Value>%s</env:Value><env:Subcode><env:Value>%s</env:Value>"
            "</env:Subcode></env:Code>%s</env:Fault>" % (code, subcode, text))
    return Reply(status, envelope(body))


def not_authorized():
    return fault("ter:NotAuthorized", "Sender not Authorized", 400)


def xml_unescape(s):
    return (s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
            .replace("&apos;", "'").replace("&amp;", "&"))


def xml_escape(s):
    return (s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


class Request:
    """One parsed SOAP request.

    Attributes: path, headers (dict, lower-case names), raw (bytes), text (str),
    arrival (time.time()), operation (local name of the first element in Body,
    or ""), op_namespace (its namespace URI or ""), security (dict with
    username, password, password_type, nonce, created, or None)."""

    OP_RE = re.compile(r"<(?:[\w.-]+:)?Body\b[^>]*>\s*<(?:([\w.-]+):)?([\w.-]+)([^>]*)>", re.S)

    def __init__(self, path, headers, raw):
        self.path = path
        self.headers = headers
        self.raw = raw
        self.text = raw.decode("utf-8", "replace")
        self.arrival = time.time()
        self.operation = ""
        self.op_namespace = ""
        m = self.OP_RE.search(self.text)
        if m:
            prefix, self.operation, attrs = m.group(1), m.group(2), m.group(3)
            self.op_namespace = self._namespace_of(prefix, attrs)
        self.security = self._parse_security()

    def _namespace_of(self, prefix, attrs):
        name = "xmlns:" + prefix if prefix else "xmlns"
        m = re.search(r'%s\s*=\s*"([^"]*)"' % re.escape(name), attrs)
        if m:
            return m.group(1)
        m = re.search(r'%s\s*=\s*"([^"]*)"' % re.escape(name), self.text)
        return m.group(1) if m else ""

    def element_text(self, local_name, default=None):
        """Text of the first element with this local name (entity-decoded)."""
        m = re.search(r"<(?:[\w.-]+:)?%s\b[^>]*>(.*?)</(?:[\w.-]+:)?%s>" % (local_name, local_name), self.text, re.S)
        return xml_unescape(m.group(1).strip()) if m else default

    def _parse_security(self):
        if not re.search(r"<(?:[\w.-]+:)?Security\b", self.text):
            return None
        m = re.search(r"<(?:[\w.-]+:)?Password\b([^>]*)>", self.text)
        ptype = ""
        if m:
            t = re.search(r'Type\s*=\s*"([^"]*)"', m.group(1))
            ptype = t.group(1) if t else ""
        return {
            "username": self.element_text("Username", ""),
            "password": self.element_text("Password", ""),
            "password_type": ptype,
            "nonce": self.element_text("Nonce", ""),
            "created": self.element_text("Created", ""),
        }


def parse_created(text):
    """Seconds since 1970 of a UTC xsd:dateTime ("...Z", optional fraction), or None."""
    m = re.fullmatch(r"(\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d+)?Z", text or "")
    if not m:
        return None
    y, mo, d, h, mi, s = (int(g) for g in m.groups())
    try:
        return calendar.timegm((y, mo, d, h, mi, s, 0, 0, 0))
    except (ValueError, OverflowError):
        return None


def expected_digest(nonce_b64, created, password):
    try:
        nonce = base64.b64decode(nonce_b64, validate=True)
    except ValueError:
        return None
    return base64.b64encode(hashlib.sha1(nonce + created.encode() + password.encode()).digest()).decode()


def check_security(camera, req):
    """The check a camera makes on a signed request. Returns None when it
    passes, else a reason text (the caller answers with not_authorized())."""
    sec = req.security
    if sec is None:
        return "no security header"
    if sec["password_type"] != PASSWORD_DIGEST:
        return "password type is not a digest"
    if sec["username"] != camera.state["username"]:
        return "unknown user"
    created = parse_created(sec["created"])
    if created is None:
        return "bad Created"
    skew = created - camera.now()
    if abs(skew) > camera.state["created_tolerance"]:
        return "Created %+d s off the camera clock" % skew
    with camera.lock:
        if sec["nonce"] in camera.seen_nonces:
            return "nonce reused"
        camera.seen_nonces.add(sec["nonce"])
    if expected_digest(sec["nonce"], sec["created"], camera.state["password"]) != sec["password"]:
        return "digest mismatch"
    return None
