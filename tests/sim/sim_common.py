"""Pieces shared by the simulated cameras' HTTP front ends."""

from http.server import BaseHTTPRequestHandler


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
