"""Pieces shared by the simulated cameras' HTTP front ends."""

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


def make_server(port, handler):
    """A threading HTTP server on 127.0.0.1 (port 0 picks a free one)."""
    server = ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    return server


def serve(server):
    """Prints "READY <port>" and serves until interrupted."""
    print("READY %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
