"""Pieces shared by the simulated cameras' HTTP front ends."""

import socket
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class QuietHandler(BaseHTTPRequestHandler):
    """HTTP/1.1 handler that logs nothing and hands every GET or POST to
    handle_any(raw), raw being the request body (b"" without one)."""

    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.handle_any(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.handle_any(self.rfile.read(length) if length else b"")

    def handle_any(self, raw):
        raise NotImplementedError


LOOPBACK_HOSTS = ("127.0.0.1", "::1")


class ThreadingHTTPServer6(ThreadingHTTPServer):
    address_family = socket.AF_INET6


def make_server(port, handler, host="127.0.0.1"):
    """A threading HTTP server on a loopback address, 127.0.0.1 or ::1 (port 0
    picks a free one)."""
    if host not in LOOPBACK_HOSTS:
        raise ValueError("the simulators listen on loopback only")
    server_class = ThreadingHTTPServer6 if ":" in host else ThreadingHTTPServer
    server = server_class((host, port), handler)
    server.daemon_threads = True
    return server


def authority(host, port):
    """host:port as it stands in a URL (an IPv6 literal in brackets)."""
    return "[%s]:%d" % (host, port) if ":" in host else "%s:%d" % (host, port)


def serve(server):
    """Prints "READY <port>" and serves until interrupted."""
    print("READY %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
