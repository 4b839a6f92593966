#!/usr/bin/python3
"""Simulated Dahua-family camera: the RPC2 JSON interface (stdlib only; run
with /usr/bin/python3).

Listens on 127.0.0.1 (port 0 unless --port) and prints "READY <port>".
    POST /RPC2_Login  global.login, two steps: the first call (empty password)
                      is answered with a challenge carrying a fresh realm,
                      random and session; the second must carry that session
                      and the digest MD5(user:random:MD5(user:realm:password))
                      in upper-case hex, checked as the device checks it.
    POST /RPC2        global.logout, global.keepAlive, ptz.start, ptz.stop.
                      Each call needs a logged-in session that has not expired
                      (--session-timeout seconds after its last call) and an
                      id above every id seen on that session; otherwise it is
                      answered {"result":false,"error":{"code":287637505,...}}.
The device runs one pan/tilt direction at a time (a new start replaces the
running one, as many devices do) and zoom beside it. Direction codes: Left,
Right, Up, Down (speed in arg2), the diagonals LeftUp, RightUp, LeftDown,
RightDown (arg1 vertical, arg2 horizontal speed), ZoomTele/ZoomWide (speed in
arg2); ptz.stop stops the running move of the same code. "Preset" moves to
the stored preset number in arg1. Each time a running move comes to rest (a
stop, a reboot, an ONVIF Stop or zero-velocity move) counts as a halt, with its
time in "halt_times". The login answer gives keepAliveInterval
(the session timeout); --numeric-session hands out session ids as JSON
numbers and then expects them back as numbers.

--onvif makes it a Dahua camera that answers ONVIF as well, as most do: every
other path on the same port is the simulated ONVIF camera (onvif_camera.py,
all its services; --stream-uri is passed on), steered through /_onvif/_control,
/_onvif/_state and /_onvif/_log. It is one device: an ONVIF PTZ Stop that is
answered with success also stops the Dahua moves of the axes it names, and so
does a ContinuousMove answered with success whose velocity is zero on them.

Control endpoints (any method, JSON; never logged):
    /_state    {"moving": {"pan": [code, speed] or null, ...} (a diagonal shows
               as its two axes), "sessions": n,
               "logins": n, "login_failures": n, "presets_visited": [...],
               "id_errors": n, "session_errors": n, "halts": n,
               "halt_times": [t, ...]}
    /_log      every RPC call: {"t", "path", "method", "id", "session",
               "params", "result", "body"}
    /_control  POST a JSON object with any of: "reboot": true (drops every
               session and stops every move), "reject_zoom": bool,
               "reject_all": bool (every ptz call answered result false),
               "reject_stop": bool (every ptz.stop answered with an error
               and the move left running),
               "encryption": text or null (challenge's "encryption"),
               "session_timeout": seconds, "malformed_login": bool (the login
               answer lacks its challenge), "clear_log": true.
Every RPC call is also printed as "RPC <method> <result>" on stdout.
"""

import argparse
import hashlib
import json
import os
import secrets
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import onvif_camera  # noqa: E402
import onvif_common as oc  # noqa: E402
from onvif_services import ptz as ptz_service  # noqa: E402
import sim_common  # noqa: E402

# code -> (pan code, tilt code); zoom codes are separate
PAN_TILT = {"Left": ("Left", None), "Right": ("Right", None), "Up": (None, "Up"), "Down": (None, "Down"),
            "LeftUp": ("Left", "Up"), "RightUp": ("Right", "Up"), "LeftDown": ("Left", "Down"),
            "RightDown": ("Right", "Down")}
ZOOM = ("ZoomTele", "ZoomWide")
INVALID_SESSION = {"code": 287637505, "message": "Invalid session in request data!"}


def md5_upper(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest().upper()


class Device:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.pending = {}    # session -> (realm, random)
        self.sessions = {}   # session -> {"last": t, "last_id": n}
        self.pan_tilt = None  # [code, arg1, arg2] of the running pan/tilt move
        self.zoom = None      # [code, speed]
        self.log = []
        self.logins = 0
        self.login_failures = 0
        self.id_errors = 0
        self.session_errors = 0
        self.presets_visited = []
        self.halt_times = []
        self.reject_zoom = args.reject_zoom
        self.reject_all = False
        self.reject_stop = False
        self.malformed_login = False
        self.encryption = args.encryption
        self.session_timeout = args.session_timeout

    def moving(self):
        out = {"pan": None, "tilt": None, "zoom": self.zoom}
        if self.pan_tilt is not None:
            code, arg1, arg2 = self.pan_tilt
            pan, tilt = PAN_TILT[code]
            diagonal = pan is not None and tilt is not None
            if pan is not None:
                out["pan"] = [pan, arg2]
            if tilt is not None:
                out["tilt"] = [tilt, arg1 if diagonal else arg2]
        return out

    def state(self):
        return {"moving": self.moving(), "sessions": len(self.sessions), "logins": self.logins,
                "login_failures": self.login_failures, "presets_visited": list(self.presets_visited),
                "id_errors": self.id_errors, "session_errors": self.session_errors,
                "halts": len(self.halt_times), "halt_times": list(self.halt_times)}

    def set_pan_tilt(self, move):
        if self.pan_tilt is not None and move is None:
            self.halt_times.append(time.time())
        self.pan_tilt = move

    def set_zoom(self, move):
        if self.zoom is not None and move is None:
            self.halt_times.append(time.time())
        self.zoom = move

    def reboot(self):
        self.pending.clear()
        self.sessions.clear()
        self.set_pan_tilt(None)
        self.set_zoom(None)

    def expire(self, now):
        for s in [s for s, v in self.sessions.items() if now - v["last"] > self.session_timeout]:
            del self.sessions[s]

    # --- login ---

    def login(self, req):
        params = req.get("params") or {}
        user = params.get("userName")
        session = req.get("session")
        if self.malformed_login:
            return {"result": False, "session": None}
        if session is None or session not in self.pending:
            realm = "Login to " + secrets.token_hex(6)
            random = str(secrets.randbelow(10 ** 12))
            session = secrets.randbelow(10 ** 9) + 1 if self.args.numeric_session else secrets.token_hex(16)
            self.pending[session] = (realm, random)
            challenge = {"realm": realm, "random": random, "authorization": secrets.token_hex(8)}
            if self.encryption is not None:
                challenge["encryption"] = self.encryption
            return {"result": False, "error": {"code": 268632079, "message": "Component error: login challenge!"},
                    "params": challenge, "session": session}
        realm, random = self.pending.pop(session)
        expected = md5_upper("%s:%s:%s" % (self.args.user, random, md5_upper(
            "%s:%s:%s" % (self.args.user, realm, self.args.password))))
        if user != self.args.user or params.get("password") != expected \
                or params.get("authorityType") != "Default":
            self.login_failures += 1
            return {"result": False, "error": {"code": 268632085, "message": "User or password not valid"},
                    "session": session}
        self.logins += 1
        self.sessions[session] = {"last": time.time(), "last_id": req.get("id", 0)}
        return {"result": True, "params": {"keepAliveInterval": int(self.session_timeout)}, "session": session}

    # --- calls on a session ---

    def call(self, req):
        session = req.get("session")
        info = self.sessions.get(session)
        if info is None:
            self.session_errors += 1
            return {"result": False, "error": INVALID_SESSION, "session": session}
        rid = req.get("id")
        if not isinstance(rid, int) or rid <= info["last_id"]:
            self.id_errors += 1
            return {"result": False, "error": {"code": 268894209, "message": "Bad request id"}, "session": session}
        info["last_id"] = rid
        info["last"] = time.time()
        method = req.get("method")
        params = req.get("params")
        if method == "global.logout":
            del self.sessions[session]
            return {"result": True, "params": None, "session": session}
        if method == "global.keepAlive":
            return {"result": True, "params": {"timeout": 300}, "session": session}
        if method == "ptz.stop" and self.reject_stop:
            return {"result": False, "error": {"code": 268959743, "message": "PTZ stop failed"}, "session": session}
        if method in ("ptz.start", "ptz.stop"):
            return {"result": self.ptz(method, params or {}), "params": None, "session": session}
        return {"result": False, "error": {"code": 268959743, "message": "Unknown method"}, "session": session}

    def ptz(self, method, params):
        code = params.get("code")
        arg1, arg2 = params.get("arg1"), params.get("arg2")
        if self.reject_all or not isinstance(arg1, int) or not isinstance(arg2, int):
            return False
        if code == "Preset" and method == "ptz.start":
            self.presets_visited.append(arg1)
            return True
        if code in ZOOM:
            if self.reject_zoom:
                return False
            if method == "ptz.start":
                self.zoom = [code, arg2]
            elif self.zoom is not None and self.zoom[0] == code:
                self.set_zoom(None)
            return True
        if code not in PAN_TILT:
            return False
        if method == "ptz.start":
            self.pan_tilt = [code, arg1, arg2]  # a new start replaces the running move
        elif self.pan_tilt is not None and self.pan_tilt[0] == code:
            self.set_pan_tilt(None)
        return True

    def onvif_stop(self, pan_tilt, zoom):
        if pan_tilt:
            self.set_pan_tilt(None)
        if zoom:
            self.set_zoom(None)


# Misbehaviour modes of the ONVIF face after which the client still has its
# success answer.
ANSWERED_MODES = ("", "delay", "chunked", "trickle")


class Handler(onvif_camera.Handler):
    # --- the ONVIF face (--onvif): a PTZ Stop the client got as success stops the device ---

    def answer(self, sim, camera, req, entry):
        reply = super().answer(sim, camera, req, entry)
        self.ptz_stop = None
        if req.op_namespace == oc.NS["tptz"] and reply.status == 200:
            if req.operation == "Stop":
                self.ptz_stop = (req.element_text("PanTilt", "true") == "true",
                                 req.element_text("Zoom", "true") == "true")
            elif req.operation == "ContinuousMove":
                def still(element, names):
                    values = [ptz_service.attr(req.text, element, n) for n in names]
                    return all(v is not None and v == 0 for v in values)
                self.ptz_stop = (still("PanTilt", ("x", "y")), still("Zoom", ("x",)))
        return reply

    def send(self, reply, rule):
        if getattr(self, "ptz_stop", None) and (rule or {}).get("mode", "") in ANSWERED_MODES:
            dev = self.server.device
            with dev.lock:
                dev.onvif_stop(*self.ptz_stop)
        super().send(reply, rule)

    # --- the Dahua face ---

    def reply(self, status, obj):
        data = json.dumps(obj).encode()
        self.close_connection = True
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, raw):
        dev = self.server.device
        path = self.path.split("?")[0]
        if self.server.sim is not None and path.startswith("/_onvif/"):
            return onvif_camera.Handler.control(self, path[len("/_onvif"):], raw)
        if path.startswith("/_"):
            return self.device_control(dev, path, raw)
        if path not in ("/RPC2_Login", "/RPC2"):
            if self.server.sim is not None:
                return super().handle_any(raw)
            return self.reply(404, {"error": "not found"})
        try:
            req = json.loads(raw.decode("utf-8"))
            if not isinstance(req, dict):
                raise ValueError
        except ValueError:
            return self.reply(400, {"error": "bad json"})
        with dev.lock:
            dev.expire(time.time())
            if path == "/RPC2_Login":
                answer = dev.login(req) if req.get("method") == "global.login" else {"result": False}
            else:
                answer = dev.call(req)
            answer["id"] = req.get("id")
            dev.log.append({"t": time.time(), "path": path, "method": req.get("method"), "id": req.get("id"),
                            "session": req.get("session"), "params": req.get("params"),
                            "result": answer.get("result"), "body": raw.decode("utf-8", "replace")})
        print("RPC %s %s" % (req.get("method"), "true" if answer.get("result") else "false"), flush=True)
        self.reply(200, answer)

    def device_control(self, dev, path, raw):
        with dev.lock:
            if path == "/_control":
                try:
                    cmd = json.loads(raw or b"{}")
                except ValueError:
                    cmd = {}
                if cmd.get("reboot"):
                    dev.reboot()
                for key in ("reject_zoom", "reject_all", "reject_stop", "session_timeout", "malformed_login"):
                    if key in cmd:
                        setattr(dev, key, cmd[key])
                if "encryption" in cmd:
                    dev.encryption = cmd["encryption"]
                if cmd.get("clear_log"):
                    dev.log.clear()
                out = {"ok": True}
            elif path == "/_log":
                out = list(dev.log)
            elif path == "/_state":
                dev.expire(time.time())
                out = dev.state()
            else:
                out = {"error": "unknown control path"}
        self.reply(200, out)


def main(argv):
    p = argparse.ArgumentParser(description="Simulated Dahua RPC2 camera")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--user", default="admin")
    p.add_argument("--password", default="secret")
    p.add_argument("--session-timeout", type=float, default=60)
    p.add_argument("--encryption", default="Default", help="the challenge's encryption ('none' leaves it out)")
    p.add_argument("--reject-zoom", action="store_true")
    p.add_argument("--numeric-session", action="store_true", help="session ids as JSON numbers")
    p.add_argument("--onvif", action="store_true", help="answer ONVIF on the same port as well")
    p.add_argument("--stream-uri", default=None, help="the ONVIF face's stream address (see onvif_camera.py)")
    args = p.parse_args(argv)
    if args.encryption == "none":
        args.encryption = None
    server = sim_common.make_server(args.port, Handler)
    server.device = Device(args)
    server.sim = None
    if args.onvif:
        onvif_argv = ["--user", args.user, "--password", args.password]
        if args.stream_uri:
            onvif_argv += ["--stream-uri", args.stream_uri]
        server.sim = onvif_camera.make_simulator(onvif_camera.parse_args(onvif_argv))
        server.sim.camera.address = sim_common.authority("127.0.0.1", server.server_address[1])
    sim_common.serve(server)


if __name__ == "__main__":
    main(sys.argv[1:])
