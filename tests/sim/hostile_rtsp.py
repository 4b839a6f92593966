#!/usr/bin/python3
"""A misbehaving RTSP server on 127.0.0.1 for the stream engine's tests.

  hostile_rtsp.py --redirect-to PORT   asks for Basic credentials, then answers
                                       DESCRIBE with 302 to 127.0.0.1:PORT
  hostile_rtsp.py --redirect-same      the same, but to /moved on its own port
  hostile_rtsp.py --record             a redirect target: asks every request
                                       for credentials
  hostile_rtsp.py --sections N         answers DESCRIBE with an SDP of N
                                       video sections

Prints "READY <port>" once listening and one line per request:
"REQUEST <METHOD> <path> auth=<0|1>".
"""

import argparse
import socketserver
import sys

SDP_SECTION = ("m=video 0 RTP/AVP 96\r\n"
               "a=rtpmap:96 H264/90000\r\n"
               "a=control:track%d\r\n")


def read_request(rfile):
    """The request line and headers (lower-case names), or None at the end."""
    line = rfile.readline(65536)
    while line in (b"\r\n", b"\n"):
        line = rfile.readline(65536)
    if not line:
        return None
    headers = {}
    while True:
        h = rfile.readline(65536)
        if not h or h in (b"\r\n", b"\n"):
            break
        name, _, value = h.decode("latin-1").partition(":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0") or 0)
    if length:
        rfile.read(length)
    return line.decode("latin-1").split(), headers


class Handler(socketserver.StreamRequestHandler):
    def reply(self, cseq, status, extra="", body=""):
        text = "RTSP/1.0 %s\r\nCSeq: %s\r\n%s" % (status, cseq, extra)
        if body:
            text += "Content-Type: application/sdp\r\nContent-Length: %d\r\n" % len(body.encode())
        self.wfile.write((text + "\r\n" + body).encode())
        self.wfile.flush()

    def handle(self):
        args = self.server.args
        port = self.server.server_address[1]
        while True:
            req = read_request(self.rfile)
            if req is None:
                return
            (method, url, *_), headers = req
            path = "/" + url.split("://", 1)[-1].partition("/")[2]
            authorized = "authorization" in headers
            print("REQUEST %s %s auth=%d" % (method, path, int(authorized)), flush=True)
            cseq = headers.get("cseq", "0")
            if method == "OPTIONS":
                self.reply(cseq, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n")
            elif args.sections and method == "DESCRIBE":
                sdp = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=hostile\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
                sdp += "".join(SDP_SECTION % i for i in range(args.sections))
                self.reply(cseq, "200 OK", "Content-Base: %s/\r\n" % url, sdp)
            elif not authorized and method != "TEARDOWN":
                self.reply(cseq, "401 Unauthorized", 'WWW-Authenticate: Basic realm="camera"\r\n')
            elif method == "DESCRIBE" and path != "/moved":
                target = args.redirect_to or port
                self.reply(cseq, "302 Moved Temporarily",
                           "Location: rtsp://127.0.0.1:%d/moved\r\n" % target)
            else:
                self.reply(cseq, "404 Not Found")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--redirect-to", type=int, default=0)
    parser.add_argument("--redirect-same", action="store_true")
    parser.add_argument("--record", action="store_true")
    parser.add_argument("--sections", type=int, default=0)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.args = args
    print("READY %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
