#!/usr/bin/python3
"""A misbehaving RTSP server on 127.0.0.1 for the stream engine's tests.

  hostile_rtsp.py --redirect-to PORT   asks for Basic credentials, then answers
                                       DESCRIBE with 302 to 127.0.0.1:PORT
  hostile_rtsp.py --redirect-same      the same, but to /moved on its own port
  hostile_rtsp.py --record             a redirect target: asks every request
                                       for credentials
  hostile_rtsp.py --sections N         answers DESCRIBE with an SDP of N
                                       video sections
  hostile_rtsp.py --relay PORT         relays every connection to the RTSP
                                       server on 127.0.0.1:PORT, leaving the
                                       parameter sets (sprop-*) out of the SDP

Prints "READY <port>" once listening and one line per request:
"REQUEST <METHOD> <path> auth=<0|1>".
"""

import argparse
import re
import socket
import socketserver
import sys
import threading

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


SPROP = re.compile(r"sprop-[a-z-]+=[^;\r\n]*;?[ \t]*")


class SocketReader:
    """Lines and counted bytes from a socket; what it read ahead stays in buf."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = b""

    def fill(self):
        data = self.sock.recv(65536)
        self.buf += data
        return bool(data)

    def readline(self):
        while b"\n" not in self.buf:
            if not self.fill():
                return b""
        line, _, self.buf = self.buf.partition(b"\n")
        return line + b"\n"

    def read(self, n):
        while len(self.buf) < n:
            if not self.fill():
                break
        data, self.buf = self.buf[:n], self.buf[n:]
        return data


def read_message(reader):
    """One RTSP message as (head, body) bytes, or None at the end."""
    head = b""
    while True:
        line = reader.readline()
        if not line:
            return None
        if line in (b"\r\n", b"\n") and not head:
            continue
        head += line
        if line in (b"\r\n", b"\n"):
            break
    match = re.search(rb"(?im)^content-length:\s*(\d+)", head)
    body = reader.read(int(match.group(1))) if match else b""
    return head, body


def without_sprop(head, body):
    """The message with the sprop fields taken out of an SDP body."""
    if b"application/sdp" not in head.lower():
        return head + body
    text = SPROP.sub("", body.decode("latin-1")).replace(";\r\n", "\r\n")
    text = re.sub(r"(a=fmtp:\d+)\s*\r\n", "", text)  # nothing left in the line
    body = text.encode("latin-1")
    head = re.sub(rb"(?im)^(content-length:\s*)\d+", lambda m: m.group(1) + str(len(body)).encode(), head)
    return head + body


def pump(source, target):
    """Copies bytes until either side closes."""
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Handler(socketserver.StreamRequestHandler):
    def reply(self, cseq, status, extra="", body=""):
        text = "RTSP/1.0 %s\r\nCSeq: %s\r\n%s" % (status, cseq, extra)
        if body:
            text += "Content-Type: application/sdp\r\nContent-Length: %d\r\n" % len(body.encode())
        self.wfile.write((text + "\r\n" + body).encode())
        self.wfile.flush()

    def relay(self, port):
        upstream = socket.create_connection(("127.0.0.1", port))
        client = SocketReader(self.connection)
        server = SocketReader(upstream)
        try:
            while True:  # request and answer until PLAY, then bytes both ways
                req = read_message(client)
                if req is None:
                    return
                head = req[0].decode("latin-1")
                method, url = (head.split(None, 2) + ["", ""])[:2]
                path = "/" + url.split("://", 1)[-1].partition("/")[2]
                authorized = "\nauthorization:" in head.lower()
                print("REQUEST %s %s auth=%d" % (method, path, int(authorized)), flush=True)
                upstream.sendall(req[0] + req[1])
                answer = read_message(server)
                if answer is None:
                    return
                self.connection.sendall(without_sprop(*answer))
                if req[0].startswith(b"PLAY"):
                    break
            self.connection.sendall(server.buf)
            upstream.sendall(client.buf)
            back = threading.Thread(target=pump, args=(upstream, self.connection), daemon=True)
            back.start()
            pump(self.connection, upstream)
            back.join()
        finally:
            upstream.close()

    def handle(self):
        args = self.server.args
        if args.relay:
            self.relay(args.relay)
            return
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
    parser.add_argument("--relay", type=int, default=0)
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
