#!/usr/bin/env python3
"""A small OTLP/HTTP logs collector for tests.

Listens on 127.0.0.1 (port 0 unless --port) and prints "READY <port>". Every
POST is checked against the OTLP logs JSON the program sends and reported as
one line: "BATCH " + a JSON object with
  ok       true when the request and its body have the expected form
  errors   what was wrong (empty when ok)
  path     the request path, host the Host header
  lines    the log lines (body.stringValue of each record, in order)
  hostName the resource's host.name attribute (null without one)
Before a request is answered, "RECEIVED <n>" is printed (n counts requests).
A request whose answer is held counts only when its client still waits for
the answer: one that has hung up by then is reported as "CUT <n>" instead of
a BATCH line (a collector drops a request its client abandoned).

Modes:
  --silent          read each request and never answer (the connection stays open)
  --hold-first S    wait S seconds before answering the first request
  --answer-after S  wait S seconds before answering every request
"""

import argparse
import json
import select
import socket
import sys
import threading
import time

sys.path.insert(0, __import__("os").path.dirname(__file__))
from sim_common import QuietHandler, make_server, serve  # noqa: E402

SERVICE = "halvorine-vivuvoz"


def whitespace_outside_strings(text):
    in_string = escaped = False
    for ch in text:
        if in_string:
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == '"':
                in_string = False
        elif ch == '"':
            in_string = True
        elif ch in " \t\r\n":
            return True
    return False


def keys(obj):
    return list(obj.keys()) if isinstance(obj, dict) else None


def check_body(raw, errors):
    """The lines and host name of a body; problems go to errors."""
    try:
        text = raw.decode("utf-8", errors="strict")
        doc = json.loads(text)
    except (UnicodeDecodeError, ValueError) as e:
        errors.append("body is not JSON in UTF-8: %s" % e)
        return [], None
    if whitespace_outside_strings(text):
        errors.append("white space between tokens")
    if keys(doc) != ["resourceLogs"] or not isinstance(doc["resourceLogs"], list) or len(doc["resourceLogs"]) != 1:
        errors.append("resourceLogs is not one element")
        return [], None
    rl = doc["resourceLogs"][0]
    if keys(rl) != ["resource", "scopeLogs"]:
        errors.append("resourceLogs[0] members %s" % keys(rl))
        return [], None
    host_name = None
    attrs = rl["resource"].get("attributes") if isinstance(rl["resource"], dict) else None
    if keys(rl["resource"]) != ["attributes"] or not isinstance(attrs, list) or not attrs:
        errors.append("resource attributes missing")
        attrs = []
    for i, a in enumerate(attrs):
        if keys(a) != ["key", "value"] or keys(a["value"]) != ["stringValue"] or \
                not isinstance(a["value"]["stringValue"], str):
            errors.append("attribute %d has the wrong form" % i)
            continue
        if i == 0 and (a["key"], a["value"]["stringValue"]) != ("service.name", SERVICE):
            errors.append("first attribute is not service.name")
        if a["key"] == "host.name":
            host_name = a["value"]["stringValue"]
    sl = rl["scopeLogs"]
    if not isinstance(sl, list) or len(sl) != 1 or keys(sl[0]) != ["scope", "logRecords"] or \
            sl[0]["scope"] != {"name": SERVICE}:
        errors.append("scopeLogs is not one scope named %s" % SERVICE)
        return [], host_name
    lines = []
    now = time.time_ns()
    records = sl[0]["logRecords"]
    if not isinstance(records, list) or not records:
        errors.append("no logRecords")
        return [], host_name
    for i, r in enumerate(records):
        if keys(r) != ["timeUnixNano", "severityText", "body"]:
            errors.append("record %d members %s" % (i, keys(r)))
            continue
        t = r["timeUnixNano"]
        if not isinstance(t, str) or not t.isdigit() or abs(int(t) - now) > 3600 * 10**9:
            errors.append("record %d timeUnixNano %r" % (i, t))
        if r["severityText"] != "INFO":
            errors.append("record %d severityText %r" % (i, r["severityText"]))
        if keys(r["body"]) != ["stringValue"] or not isinstance(r["body"]["stringValue"], str):
            errors.append("record %d body has the wrong form" % i)
            continue
        lines.append(r["body"]["stringValue"])
    return lines, host_name


def client_hung_up(sock):
    """Whether the peer has closed or reset the connection (it sends nothing more)."""
    try:
        readable, _, _ = select.select([sock], [], [], 0)
        return bool(readable) and sock.recv(1, socket.MSG_PEEK) == b""
    except OSError:
        return True


class Receiver(QuietHandler):
    silent = False
    hold_first = 0.0
    answer_after = 0.0
    count = 0
    count_lock = threading.Lock()

    def handle_any(self, raw):
        with Receiver.count_lock:
            Receiver.count += 1
            n = Receiver.count
        errors = []
        if self.command != "POST":
            errors.append("method %s" % self.command)
        if self.headers.get("Content-Type") != "application/json":
            errors.append("Content-Type %r" % self.headers.get("Content-Type"))
        if self.headers.get("Connection") != "close":
            errors.append("Connection %r" % self.headers.get("Connection"))
        if int(self.headers.get("Content-Length") or -1) != len(raw):
            errors.append("Content-Length does not match the body")
        lines, host_name = check_body(raw, errors)
        print("RECEIVED %d" % n, flush=True)
        report = {"ok": not errors, "errors": errors, "path": self.path, "host": self.headers.get("Host"),
                  "lines": lines, "hostName": host_name}
        if Receiver.silent:
            print("BATCH " + json.dumps(report), flush=True)
            time.sleep(3600)
            return
        hold = Receiver.answer_after + (Receiver.hold_first if n == 1 else 0.0)
        if hold > 0:
            time.sleep(hold)
            if client_hung_up(self.connection):
                print("CUT %d" % n, flush=True)
                self.close_connection = True
                return
        print("BATCH " + json.dumps(report), flush=True)
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", "2")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(b"{}")
        self.close_connection = True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--silent", action="store_true")
    p.add_argument("--hold-first", type=float, default=0.0)
    p.add_argument("--answer-after", type=float, default=0.0)
    args = p.parse_args()
    Receiver.answer_after = args.answer_after
    Receiver.silent = args.silent
    Receiver.hold_first = args.hold_first
    serve(make_server(args.port, Receiver))


if __name__ == "__main__":
    main()
