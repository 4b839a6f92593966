#!/usr/bin/python3
"""Simulated ONVIF camera for the tests (stdlib only; run with /usr/bin/python3).

Listens on 127.0.0.1 (or ::1 with --host ::1; port 0 unless --port), prints
"READY <port>" and serves
SOAP 1.2 over HTTP/1.1 POST (one request per connection, Connection: close).
Every request is routed by the operation in its Body (the local name of the
first element inside Body, optionally qualified by its namespace), whatever
the path. Signed operations are checked as a camera checks them: digest
Base64(SHA-1(nonce + Created + password)) recomputed, nonce never reused,
Created within --created-tolerance seconds of the camera's own clock (which
--clock-offset sets ahead or behind); a failed check is answered with a
ter:NotAuthorized fault (HTTP 400).

Plug-in interface
-----------------
Every module in tests/sim/onvif_services/ (files *.py, in name order) is
loaded at start and must define:

    def register(sim): ...

`sim` is the Simulator below. A module calls

    sim.operation(name, handler, signed=True, namespace=None)
        name: the operation's local name ("GetProfiles", "ContinuousMove").
        namespace: the operation element's namespace URI, to tell apart
            operations of the same name in different services (PTZ Stop vs
            imaging Stop); None matches any namespace (a qualified
            registration wins over an unqualified one).
        signed: the request must carry a valid UsernameToken.
        handler(camera, request) returns either a str (the inner Body content;
            wrapped into an envelope and answered with 200) or a Reply.
    sim.service(namespace_uri, path)
        announces a service (its XAddr path) in GetServices/GetCapabilities.
    sim.defaults(**values)
        adds entries to the camera state before options are applied.

Shared pieces (module onvif_common): NS (prefix -> namespace), envelope(),
ok(), fault(subcode, reason, status), not_authorized(), Reply, Request
(path, headers, text, operation, op_namespace, security,
element_text(local_name)), xml_escape()/xml_unescape(), check_security().

`camera` (Camera below) holds: state (a dict; every module may keep its own
keys there; read and change it under camera.lock), now() (the camera clock,
seconds since 1970), args (command-line options), log (the request log),
address ("127.0.0.1:<port>" or "[::1]:<port>", for service addresses).

Control endpoints (any method, answered with JSON; never logged):
    /_log      the request log: a list of {"t", "op", "ns", "path", "signed",
               "auth", "username", "created", "status", "mode", "body"}
    /_state    the camera state
    /_control  POST a JSON object with any of:
               "state": {key: value} merged into the state,
               "rules": [rule, ...] appended misbehaviour rules,
               "clear_rules": true, "clear_log": true.
Misbehaviour rule: {"op": name or "*", "mode": ..., "count": n (-1 = always),
"seconds": s, "interval": s, "status": code, "data": base64 raw answer}.
Modes: "stall" (read the request, answer nothing for `seconds`, default 60),
"delay" (wait `seconds`, then answer normally), "trickle" (the normal answer,
one byte every `interval`), "chunked" (the normal answer chunked, with chunk
extensions and trailers), "http401" / "http500" (status without a fault
body), "fault500" (a fault with status 500), "oversized" (a close-delimited
body of 4 MiB + 1), "close_early" (a Content-Length head and half the body,
then close), "raw" (send `data` as is, then close).
Each request is also printed as "REQ <op> <auth>" on stdout.
"""

import argparse
import base64
import importlib.util
import json
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import onvif_common as oc  # noqa: E402
import sim_common  # noqa: E402


class Camera:
    def __init__(self, args):
        self.args = args
        self.lock = threading.RLock()
        self.state = {}
        self.log = []
        self.rules = []
        self.seen_nonces = set()
        self.address = ""  # "127.0.0.1:<port>" (or "[::1]:<port>") once listening

    def now(self):
        with self.lock:
            offset = self.state.get("clock_offset", 0)
        return time.time() + offset


class Simulator:
    def __init__(self, camera):
        self.camera = camera
        self.ops = {}
        self.services = []

    def operation(self, name, handler, signed=True, namespace=None):
        self.ops[(namespace, name)] = (handler, signed)

    def service(self, namespace_uri, path):
        self.services.append((namespace_uri, path))

    def defaults(self, **values):
        for k, v in values.items():
            self.camera.state.setdefault(k, v)

    def route(self, req):
        return self.ops.get((req.op_namespace, req.operation)) or self.ops.get((None, req.operation))

    def load_services(self, folder):
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".py") or name.startswith("_"):
                continue
            loader_spec = importlib.util.spec_from_file_location("onvif_services." + name[:-3], os.path.join(folder, name))
            module = importlib.util.module_from_spec(loader_spec)
            loader_spec.loader.exec_module(module)
            module.register(self)


def take_rule(camera, op):
    with camera.lock:
        for rule in camera.rules:
            if rule.get("op", "*") in ("*", op) and rule.get("count", -1) != 0:
                if rule.get("count", -1) > 0:
                    rule["count"] -= 1
                return dict(rule)
    return None


class Handler(sim_common.QuietHandler):
    server_version = "SimCam/1.0"

    def handle_any(self, raw):
        path = self.path.split("?")[0]
        if path.startswith("/_"):
            return self.control(path, raw)
        sim = self.server.sim
        camera = sim.camera
        headers = {k.lower(): v for k, v in self.headers.items()}
        req = oc.Request(self.path, headers, raw)
        entry = {"t": req.arrival, "op": req.operation, "ns": req.op_namespace, "path": self.path,
                 "signed": req.security is not None, "auth": "", "status": 0, "mode": "",
                 "username": (req.security or {}).get("username", ""),
                 "created": (req.security or {}).get("created", ""), "body": req.text}
        reply = self.answer(sim, camera, req, entry)
        rule = take_rule(camera, req.operation)
        entry["mode"] = rule["mode"] if rule else ""
        entry["status"] = reply.status
        with camera.lock:
            camera.log.append(entry)
        print("REQ %s %s" % (req.operation or "-", entry["auth"] or "-"), flush=True)
        self.send(reply, rule)

    def answer(self, sim, camera, req, entry):
        route = sim.route(req)
        if route is None:
            entry["auth"] = "unknown operation"
            return oc.fault("ter:ActionNotSupported", "Unknown operation " + req.operation, 400,
                            "env:Receiver")
        handler, signed = route
        if signed:
            problem = oc.check_security(camera, req)
            if problem:
                entry["auth"] = problem
                return oc.not_authorized()
            entry["auth"] = "ok"
        result = handler(camera, req)
        return result if isinstance(result, oc.Reply) else oc.ok(result)

    # --- answers, plain and misbehaving ---

    def write(self, data):
        try:
            self.wfile.write(data)
            self.wfile.flush()
            return True
        except OSError:
            return False

    def head(self, status, reason, fields):
        lines = ["HTTP/1.1 %d %s" % (status, reason or self.responses.get(status, ("OK",))[0])]
        lines += ["%s: %s" % f for f in fields]
        return ("\r\n".join(lines) + "\r\n\r\n").encode()

    def send(self, reply, rule):
        self.close_connection = True
        mode = rule["mode"] if rule else ""
        body = reply.body
        status = reply.status
        if mode == "stall":
            self.stall(rule.get("seconds", 60))
            return
        if mode == "delay":
            time.sleep(rule.get("seconds", 1))
        if mode == "raw":
            self.write(base64.b64decode(rule.get("data", "")))
            return
        if mode in ("http401", "http500"):
            status, body = int(mode[4:]), b"<html><body>error</body></html>"
            reply = oc.Reply(status, body, "text/html")
        if mode == "fault500":
            reply = oc.fault("ter:Action", "Simulated failure", 500, "env:Receiver")
            status, body = reply.status, reply.body
        ctype = ("Content-Type", reply.content_type)
        if mode == "chunked":
            self.write(self.head(status, reply.reason, [ctype, ("Transfer-Encoding", "Chunked"),
                                                        ("Connection", "close")]))
            step = max(1, len(body) // 3)
            for i in range(0, len(body), step):
                piece = body[i:i + step]
                self.write(b"%x;name=value\r\n" % len(piece) + piece + b"\r\n")
            self.write(b"0\r\nX-Trailer: yes\r\n\r\n")
            return
        if mode == "oversized":
            self.write(self.head(status, reply.reason, [ctype, ("Connection", "close")]))
            block = b"x" * 65536
            for _ in range(64):
                self.write(block)
            self.write(b"x")
            return
        fields = [ctype, ("Content-Length", str(len(body))), ("Connection", "close")]
        data = self.head(status, reply.reason, fields) + body
        if mode == "close_early":
            self.write(data[:len(data) - len(body) // 2])
            return
        if mode == "trickle":
            interval = rule.get("interval", 0.2)
            for i in range(len(data)):
                if not self.write(data[i:i + 1]):
                    return
                time.sleep(interval)
            return
        self.write(data)

    def stall(self, seconds):
        end = time.time() + seconds
        self.connection.settimeout(0.2)
        while time.time() < end:
            try:
                if self.connection.recv(1, socket.MSG_PEEK) == b"":
                    return  # the client gave up
            except socket.timeout:
                continue
            except OSError:
                return

    # --- control endpoints ---

    def control(self, path, raw):
        camera = self.server.sim.camera
        if path == "/_control":
            try:
                cmd = json.loads(raw or b"{}")
            except ValueError:
                cmd = {}
            with camera.lock:
                camera.state.update(cmd.get("state", {}))
                if cmd.get("clear_rules"):
                    camera.rules.clear()
                camera.rules.extend(cmd.get("rules", []))
                if cmd.get("clear_log"):
                    camera.log.clear()
            out = {"ok": True}
        elif path == "/_log":
            with camera.lock:
                out = list(camera.log)
        elif path == "/_state":
            with camera.lock:
                out = dict(camera.state)
        else:
            out = {"error": "unknown control path"}
        data = json.dumps(out).encode()
        self.close_connection = True
        self.write(self.head(200, "OK", [("Content-Type", "application/json"),
                                         ("Content-Length", str(len(data))), ("Connection", "close")]) + data)


def parse_args(argv):
    p = argparse.ArgumentParser(description="Simulated ONVIF camera")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--host", default="127.0.0.1", choices=sim_common.LOOPBACK_HOSTS,
                   help="the loopback address to listen on")
    p.add_argument("--user", default="admin")
    p.add_argument("--password", default="secret")
    p.add_argument("--clock-offset", type=float, default=0, help="camera clock minus real time, seconds")
    p.add_argument("--created-tolerance", type=float, default=5)
    p.add_argument("--manufacturer", default="Simcam")
    p.add_argument("--model", default="SC-100")
    p.add_argument("--firmware", default="1.0.0")
    p.add_argument("--serial", default="SN0001")
    p.add_argument("--hardware", default="HW1")
    p.add_argument("--profiles", default="MainStream,SubStream,ThirdStream",
                   help="comma-separated profile names (tokens Profile_1, Profile_2, ...)")
    p.add_argument("--stream-uri", default="rtsp://192.168.1.10:554/stream/{token}",
                   help="advertised stream address; {token} is replaced by the profile token")
    p.add_argument("--rule", action="append", default=[], help="a misbehaviour rule as JSON")
    return p.parse_args(argv)


def make_simulator(args):
    """The camera with its state from the options and every service loaded."""
    camera = Camera(args)
    camera.state.update({
        "username": args.user, "password": args.password, "clock_offset": args.clock_offset,
        "created_tolerance": args.created_tolerance, "manufacturer": args.manufacturer, "model": args.model,
        "firmware": args.firmware, "serial": args.serial, "hardware": args.hardware,
        "stream_uri": args.stream_uri,
        "profiles": [{"token": "Profile_%d" % (i + 1), "name": n, "ptz": i == 0,
                      "video_source": "VideoSource_1"} for i, n in enumerate(args.profiles.split(",")) if n],
    })
    camera.rules = [json.loads(r) for r in args.rule]
    sim = Simulator(camera)
    sim.load_services(os.path.join(os.path.dirname(os.path.abspath(__file__)), "onvif_services"))
    return sim


def main(argv):
    args = parse_args(argv)
    sim = make_simulator(args)
    camera = sim.camera
    server = sim_common.make_server(args.port, Handler, args.host)
    server.sim = sim
    camera.address = sim_common.authority(args.host, server.server_address[1])
    sim_common.serve(server)


if __name__ == "__main__":
    main(sys.argv[1:])
