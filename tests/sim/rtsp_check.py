#!/usr/bin/python3
"""Checks what an RTSP test server sends over TCP, for tracing damaged video.

  rtsp_check.py --port N --mount /name --file clip.h264 [--stall S] [--read S]

Plays the mount's first stream over RTSP/TCP (interleaved), reads for one
second, then stops reading for --stall seconds (a slow client: the server's
send queue and the socket buffers fill), then reads for --read seconds. It
then prints the RTP sequence gaps and the slices (H.264 NAL units 1-5) whose
bytes are not a slice of the file, e.g.

  slices 453, damaged 0, rtp gaps 0

Exit status 1 when anything was lost or damaged. Only for 127.0.0.1.
"""

import argparse
import re
import socket
import sys
import time


def file_slices(path):
    data = open(path, "rb").read()
    starts = [m.start() for m in re.finditer(b"\x00\x00\x01", data)] + [len(data)]
    slices = set()
    for k in range(len(starts) - 1):
        nal = data[starts[k] + 3:starts[k + 1]].rstrip(b"\x00")
        if nal and 1 <= (nal[0] & 0x1F) <= 5:
            slices.add(nal)
    return slices


class Session:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.buf = b""
        self.cseq = 0

    def request(self, method, url, headers=""):
        self.cseq += 1
        self.sock.sendall(("%s %s RTSP/1.0\r\nCSeq: %d\r\n%s\r\n" % (method, url, self.cseq, headers)).encode())
        while b"\r\n\r\n" not in self.buf:
            self.buf += self.sock.recv(65536)
        head, _, rest = self.buf.partition(b"\r\n\r\n")
        length = re.search(rb"Content-Length: (\d+)", head)
        n = int(length.group(1)) if length else 0
        while len(rest) < n:
            rest += self.sock.recv(65536)
        self.buf = rest[n:]
        return head + b"\r\n\r\n" + rest[:n]

    def read_for(self, seconds):
        end = time.time() + seconds
        self.sock.settimeout(0.2)
        while time.time() < end:
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not data:
                return
            self.buf += data


def rtp_packets(buf, channel):
    i = 0
    while i + 4 <= len(buf):
        if buf[i] != 0x24:  # an RTSP message between the packets
            end = buf.find(b"\r\n\r\n", i)
            if end < 0:
                return
            i = end + 4
            continue
        length = int.from_bytes(buf[i + 2:i + 4], "big")
        if i + 4 + length > len(buf):
            return
        if buf[i + 1] == channel:
            yield buf[i + 4:i + 4 + length]
        i += 4 + length


def h264_nals(packets):
    """NAL units from RTP payloads (single, STAP-A, FU-A), and the gaps."""
    nals = []
    gaps = 0
    last = None
    fragment = None
    for p in packets:
        seq = int.from_bytes(p[2:4], "big")
        if last is not None and seq != (last + 1) & 0xFFFF:
            gaps += 1
            fragment = None
        last = seq
        header = 12 + 4 * (p[0] & 0x0F)
        if p[0] & 0x10:
            header += 4 + 4 * int.from_bytes(p[header + 2:header + 4], "big")
        payload = p[header:]
        kind = payload[0] & 0x1F
        if kind == 28:
            if payload[1] & 0x80:
                fragment = bytes([(payload[0] & 0xE0) | (payload[1] & 0x1F)]) + payload[2:]
            elif fragment is not None:
                fragment += payload[2:]
            if payload[1] & 0x40 and fragment is not None:
                nals.append(fragment)
                fragment = None
        elif kind == 24:
            j = 1
            while j + 2 <= len(payload):
                n = int.from_bytes(payload[j:j + 2], "big")
                nals.append(payload[j + 2:j + 2 + n])
                j += 2 + n
        else:
            nals.append(payload)
    return nals, gaps


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--mount", required=True)
    parser.add_argument("--file", required=True)
    parser.add_argument("--stall", type=float, default=0.0)
    parser.add_argument("--read", type=float, default=6.0)
    args = parser.parse_args()

    s = Session(args.port)
    url = "rtsp://127.0.0.1:%d%s" % (args.port, args.mount)
    s.request("DESCRIBE", url, "Accept: application/sdp\r\n")
    reply = s.request("SETUP", url + "/stream=0", "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n")
    session = re.search(rb"Session: ([^;\r]+)", reply).group(1).decode()
    s.request("PLAY", url + "/", "Session: %s\r\n" % session)
    s.read_for(1.0)
    time.sleep(args.stall)
    s.read_for(args.read)

    nals, gaps = h264_nals(rtp_packets(s.buf, 0))
    known = file_slices(args.file)
    slices = [n.rstrip(b"\x00") for n in nals if n and 1 <= (n[0] & 0x1F) <= 5]
    damaged = sum(1 for n in slices if n not in known)
    print("slices %d, damaged %d, rtp gaps %d" % (len(slices), damaged, gaps))
    return 1 if damaged or gaps or not slices else 0


if __name__ == "__main__":
    sys.exit(main())
