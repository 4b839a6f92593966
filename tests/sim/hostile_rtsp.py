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
  hostile_rtsp.py --relay PORT --freeze-channel N
                                       relays with the sprop fields kept, and
                                       holds the RTP timestamp of interleaved
                                       channel N at its first value (a camera
                                       whose clock stands still)
  hostile_rtsp.py --relay PORT --drop-first-slice all|once [--pictures N]
                                       relays with the sprop fields kept, and
                                       leaves the first slice of a picture
                                       and every access unit delimiter out of
                                       interleaved channel 0 (H.264): of
                                       every picture, or of the second key
                                       frame only ("FIRST SLICE DROPPED" once
                                       done); with --pictures, the video ends
                                       after N pictures (RTSP goes on)
  hostile_rtsp.py --half-unit FILE --units N
                                       plays the first N access units of an
                                       H.264 file over RTP/TCP at 25 fps, then
                                       the start of the next one up to its
                                       first fragment, and then nothing more

Prints "READY <port>" once listening and one line per request:
"REQUEST <METHOD> <path> auth=<0|1>".
"""

import argparse
import base64
import os
import re
import socket
import socketserver
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from annexb import nal_starts, split_annexb  # noqa: E402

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


RTP_PAYLOAD = 1400  # bytes of H.264 payload per RTP packet


def unit_nals(unit):
    """The NAL units of one access unit, start codes stripped."""
    starts = nal_starts(unit) + [len(unit)]
    return [unit[a:b].lstrip(b"\x00")[1:] for a, b in zip(starts, starts[1:])]


def rtp_payloads(nal):
    """One NAL unit as RTP payloads: whole, or as FU-A fragments."""
    if len(nal) <= RTP_PAYLOAD:
        return [nal]
    body = nal[1:]
    step = RTP_PAYLOAD - 2
    parts = [body[i:i + step] for i in range(0, len(body), step)]
    out = []
    for k, part in enumerate(parts):
        fu_header = (0x80 if k == 0 else 0) | (0x40 if k == len(parts) - 1 else 0) | (nal[0] & 0x1F)
        out.append(bytes([(nal[0] & 0xE0) | 28, fu_header]) + part)
    return out


class HalfUnitPlayer:
    """The RTP/TCP side of --half-unit: whole access units, then one cut short."""

    def __init__(self, path, units):
        with open(path, "rb") as f:
            self.units = split_annexb(f.read(), False)[:units + 1]
        nals = unit_nals(self.units[0])
        sps = next(n for n in nals if n[0] & 0x1F == 7)
        pps = next(n for n in nals if n[0] & 0x1F == 8)
        self.sprop = base64.b64encode(sps).decode() + "," + base64.b64encode(pps).decode()
        self.seq = 0

    def sdp(self):
        return ("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=half\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
                "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=%s\r\na=control:track0\r\n" % self.sprop)

    def send(self, wfile, lock, payload, timestamp, marker):
        header = struct.pack("!BBHII", 0x80, (0x80 if marker else 0) | 96, self.seq & 0xFFFF, timestamp, 0x1234)
        self.seq += 1
        packet = header + payload
        with lock:
            wfile.write(b"$\x00" + struct.pack("!H", len(packet)) + packet)
            wfile.flush()

    def play(self, wfile, lock):
        try:
            start = time.monotonic()
            for index, unit in enumerate(self.units):
                time.sleep(max(0.0, start + index * 0.04 - time.monotonic()))
                payloads = [p for nal in unit_nals(unit) for p in rtp_payloads(nal)]
                whole = index < len(self.units) - 1
                if not whole:
                    # Every NAL unit before the first slice, and the slice's first fragment.
                    first = next(k for k, p in enumerate(payloads) if p[0] & 0x1F in (1, 5, 28))
                    payloads = payloads[:first + 1]
                for k, payload in enumerate(payloads):
                    self.send(wfile, lock, payload, index * 3600, whole and k == len(payloads) - 1)
            print("HALF UNIT SENT", flush=True)
        except OSError:
            pass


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


def close_both(a, b):
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def pump_frames(reader, target, change):
    """Copies the server's side after PLAY: RTSP answers as they are, and each
    interleaved frame as change(frame) returns it (None leaves it out)."""
    try:
        while True:
            while len(reader.buf) < 4:
                if not reader.fill():
                    return
            if reader.buf[:1] != b"$":
                message = read_message(reader)
                if message is None:
                    return
                target.sendall(message[0] + message[1])
                continue
            frame = change(reader.read(4 + struct.unpack("!H", reader.buf[2:4])[0]))
            if frame:
                target.sendall(frame)
    except OSError:
        pass
    finally:
        close_both(reader.sock, target)


def freezer(channel):
    """A frame change holding the RTP timestamp of one channel at its first value."""
    frozen = None

    def change(frame):
        nonlocal frozen
        if frame[1] == channel and len(frame) >= 16:
            frozen = frozen or frame[8:12]
            frame = frame[:8] + frozen + frame[12:]
        return frame
    return change


class SliceDropper:
    """Takes the first slice of pictures and the access unit delimiters out of
    the RTP packets of one H.264 stream, numbering the packets left as if
    the camera had sent only them; optionally ends the stream after some
    pictures."""

    def __init__(self, mode, pictures):
        self.mode = mode
        self.pictures_left = pictures if pictures > 0 else -1
        self.keys = 0
        self.dropped = 0      # packets left out, for the sequence numbers
        self.in_fragments = False  # inside a fragmented first slice left out

    def drops(self, nal):
        """Whether a whole NAL unit (no start code) is left out."""
        kind = nal[0] & 0x1F
        if kind == 9:
            return True
        if kind not in (1, 5) or len(nal) < 2 or not nal[1] & 0x80:
            return False
        if kind == 5:
            self.keys += 1
        if self.mode == "all":
            return True
        if kind == 5 and self.keys == 2:
            print("FIRST SLICE DROPPED", flush=True)
            return True
        return False

    def payload(self, data):
        """The payload to send in place of data, or None to leave it out."""
        kind = data[0] & 0x1F
        if kind == 28 and len(data) >= 3:  # FU-A
            if data[1] & 0x80:
                self.in_fragments = self.drops(bytes([(data[0] & 0xE0) | (data[1] & 0x1F)]) + data[2:])
            left_out = self.in_fragments
            if data[1] & 0x40:
                self.in_fragments = False
            return None if left_out else data
        if kind == 24:  # STAP-A
            kept = b""
            at = 1
            while at + 2 <= len(data):
                size = struct.unpack("!H", data[at:at + 2])[0]
                nal = data[at + 2:at + 2 + size]
                if nal and not self.drops(nal):
                    kept += data[at:at + 2] + nal
                at += 2 + size
            return data[:1] + kept if kept else None
        return None if self.drops(data) else data

    def change(self, frame):
        """A frame of channel 0 through frame(), the others as they are."""
        return self.frame(frame) if frame[1] == 0 and len(frame) >= 16 else frame

    def frame(self, frame):
        """One interleaved RTP frame as sent on, or None."""
        if self.pictures_left == 0:
            return None
        header = 12 + 4 * (frame[4] & 0x0F)
        if frame[4] & 0x10 and len(frame) >= 4 + header + 4:
            header += 4 + 4 * struct.unpack("!H", frame[4 + header + 2:4 + header + 4])[0]
        if len(frame) <= 4 + header:
            return frame
        payload = self.payload(frame[4 + header:])
        if payload is None:
            self.dropped += 1
            return None
        if frame[5] & 0x80 and self.pictures_left > 0:
            self.pictures_left -= 1
        seq = (struct.unpack("!H", frame[6:8])[0] - self.dropped) & 0xFFFF
        rtp = frame[4:6] + struct.pack("!H", seq) + frame[8:4 + header] + payload
        return frame[:2] + struct.pack("!H", len(rtp)) + rtp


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
    close_both(source, target)


class Handler(socketserver.StreamRequestHandler):
    def reply(self, cseq, status, extra="", body=""):
        text = "RTSP/1.0 %s\r\nCSeq: %s\r\n%s" % (status, cseq, extra)
        if body:
            text += "Content-Type: application/sdp\r\nContent-Length: %d\r\n" % len(body.encode())
        self.wfile.write((text + "\r\n" + body).encode())
        self.wfile.flush()

    def half_unit(self, method, url, cseq):
        player = self.server.player
        session = "Session: 4711\r\n"
        if method == "DESCRIBE":
            self.reply(cseq, "200 OK", "Content-Base: %s/\r\n" % url, player.sdp())
        elif method == "SETUP":
            self.reply(cseq, "200 OK", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" + session)
        elif method == "PLAY":
            with self.lock:
                self.reply(cseq, "200 OK", session)
            threading.Thread(target=player.play, args=(self.wfile, self.lock), daemon=True).start()
        else:
            with self.lock:
                self.reply(cseq, "200 OK", session)

    def relay(self, port, freeze, dropper):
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
                keep_sprop = freeze >= 0 or dropper
                self.connection.sendall(answer[0] + answer[1] if keep_sprop else without_sprop(*answer))
                if req[0].startswith(b"PLAY"):
                    break
            upstream.sendall(client.buf)
            if dropper:
                back = threading.Thread(target=pump_frames, args=(server, self.connection, dropper.change), daemon=True)
            elif freeze >= 0:
                back = threading.Thread(target=pump_frames, args=(server, self.connection, freezer(freeze)), daemon=True)
            else:
                self.connection.sendall(server.buf)
                back = threading.Thread(target=pump, args=(upstream, self.connection), daemon=True)
            back.start()
            pump(self.connection, upstream)
            back.join()
        finally:
            upstream.close()

    def handle(self):
        self.lock = threading.Lock()
        args = self.server.args
        if args.relay:
            dropper = SliceDropper(args.drop_first_slice, args.pictures) if args.drop_first_slice else None
            self.relay(args.relay, args.freeze_channel, dropper)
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
            elif args.half_unit:
                self.half_unit(method, url, cseq)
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
    parser.add_argument("--freeze-channel", type=int, default=-1)
    parser.add_argument("--drop-first-slice", choices=("all", "once"))
    parser.add_argument("--pictures", type=int, default=0)
    parser.add_argument("--half-unit")
    parser.add_argument("--units", type=int, default=30)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.args = args
    server.player = HalfUnitPlayer(args.half_unit, args.units) if args.half_unit else None
    print("READY %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
