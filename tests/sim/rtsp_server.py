#!/usr/bin/python3
"""RTSP test server: serves elementary-stream files over RTSP/TCP on 127.0.0.1.

Each mount loops its files forever in real time with fresh, continuous time
stamps (the files are split into access units here and pushed through appsrc).

  rtsp_server.py [--port N] [--user U --password P] [--fps 25]
                 --mount /name=video.h264[,audio.aac] ...

Video: .h264 / .h265 Annex B (access unit delimiters optional: units are found
from the slice headers). Audio: .aac (ADTS),
.alaw / .ulaw (8 kHz mono G.711). Prints "READY <port>" once listening and
"TEARDOWN" for every TEARDOWN a client sends.
Every client gets its own pipeline, so one paused client never stalls another.
"""

import argparse
import os
import signal
import sys
import threading
import time

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

# PyGObject looks names up lazily, and two feeder threads making the first
# lookup of one name at once can get AttributeError ("type object 'State' has
# no attribute 'PLAYING'"); the names the threads use are looked up here, once.
PLAYING = Gst.State.PLAYING
FLOW_OK = Gst.FlowReturn.OK
SECOND = Gst.SECOND
MSECOND = Gst.MSECOND
Buffer = Gst.Buffer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from annexb import split_annexb  # noqa: E402

G711_CHUNK = 160  # 20 ms at 8 kHz
AAC_RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350]


def split_adts(data):
    frames = []
    i = 0
    rate = 48000
    channels = 2
    while i + 7 <= len(data):
        if data[i] != 0xFF or (data[i + 1] & 0xF0) != 0xF0:
            break
        rate = AAC_RATES[(data[i + 2] >> 2) & 0x0F]
        channels = ((data[i + 2] & 1) << 2) | (data[i + 3] >> 6)
        length = ((data[i + 3] & 3) << 11) | (data[i + 4] << 3) | (data[i + 5] >> 5)
        if length < 7:
            break
        frames.append(data[i:i + length])
        i += length
    return frames, rate, channels


class Track:
    """One elementary stream in memory: its units, unit duration and pipeline text."""

    def __init__(self, path, fps):
        with open(path, "rb") as f:
            data = f.read()
        if path.endswith(".h264"):
            self.units = split_annexb(data, False)
            self.duration = 1.0 / fps
            self.caps = "video/x-h264,stream-format=byte-stream,alignment=au"
            self.chain = "h264parse config-interval=-1 ! rtph264pay pt=96 config-interval=-1"
        elif path.endswith(".h265"):
            self.units = split_annexb(data, True)
            self.duration = 1.0 / fps
            self.caps = "video/x-h265,stream-format=byte-stream,alignment=au"
            self.chain = "h265parse config-interval=-1 ! rtph265pay pt=96 config-interval=-1"
        elif path.endswith(".aac"):
            self.units, rate, channels = split_adts(data)
            self.duration = 1024.0 / rate
            self.caps = "audio/mpeg,mpegversion=4,stream-format=adts,rate=%d,channels=%d" % (rate, channels)
            self.chain = "aacparse ! rtpmp4gpay pt=97"
        elif path.endswith(".alaw") or path.endswith(".ulaw"):
            self.units = [data[i:i + G711_CHUNK] for i in range(0, len(data) - G711_CHUNK + 1, G711_CHUNK)]
            self.duration = G711_CHUNK / 8000.0
            if path.endswith(".alaw"):
                self.caps = "audio/x-alaw,rate=8000,channels=1"
                self.chain = "rtppcmapay pt=8"
            else:
                self.caps = "audio/x-mulaw,rate=8000,channels=1"
                self.chain = "rtppcmupay pt=0"
        else:
            raise ValueError("unknown media type: " + path)
        if not self.units:
            raise ValueError("no media units in " + path)


class Feeder(threading.Thread):
    """Pushes a track's units into an appsrc in real time, looping forever."""

    def __init__(self, appsrc, track):
        super().__init__(daemon=True)
        self.appsrc = appsrc
        self.track = track
        self.stopped = threading.Event()

    def running_time(self):
        clock = self.appsrc.get_clock()
        if clock is None or self.appsrc.current_state != PLAYING:
            return None
        return clock.get_time() - self.appsrc.get_base_time()

    def run(self):
        while not self.stopped.is_set():
            start = self.running_time()
            if start is not None:
                break
            time.sleep(0.01)
        else:
            return
        step = int(self.track.duration * SECOND)
        index = 0
        count = len(self.track.units)
        while not self.stopped.is_set():
            pts = start + index * step
            now = self.running_time()
            if now is None:
                return
            if pts > now + SECOND or pts + SECOND < now:
                start = now - index * step  # the running time jumped (pause, new base): re-anchor
                continue
            if pts > now + 20 * MSECOND:
                time.sleep((pts - now - 20 * MSECOND) / SECOND)
                continue
            buf = Buffer.new_wrapped(self.track.units[index % count])
            buf.pts = pts
            buf.dts = pts
            buf.duration = step
            if self.appsrc.emit("push-buffer", buf) != FLOW_OK:
                return
            index += 1


class LoopFactory(GstRtspServer.RTSPMediaFactory):
    def __init__(self, tracks):
        super().__init__()
        self.tracks = tracks
        parts = []
        for i, t in enumerate(tracks):
            parts.append("appsrc name=src%d is-live=true format=time caps=\"%s\" ! %s name=pay%d"
                         % (i, t.caps, t.chain, i))
        self.set_launch("( " + " ".join(parts) + " )")
        self.set_shared(False)
        self.connect("media-configure", self.on_configure)

    def on_configure(self, _factory, media):
        bin_ = media.get_element()
        feeders = []
        for i, t in enumerate(self.tracks):
            feeders.append(Feeder(bin_.get_by_name("src%d" % i), t))

        def on_unprepared(_media):
            for f in feeders:
                f.stopped.set()

        media.connect("unprepared", on_unprepared)
        for f in feeders:
            f.start()


def add_auth(server, factories, user, password):
    auth = GstRtspServer.RTSPAuth()
    token = GstRtspServer.RTSPToken()
    token.set_string("media.factory.role", "user")
    basic = GstRtspServer.RTSPAuth.make_basic(user, password)
    auth.add_basic(basic, token)
    auth.add_digest(user, password, token)
    auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
    server.set_auth(auth)
    role = Gst.Structure.new_from_string(
        "user, media.factory.access=(boolean)true, media.factory.construct=(boolean)true")
    for f in factories:
        f.add_role_from_structure(role)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--fps", type=float, default=25.0)
    parser.add_argument("--mount", action="append", default=[])
    args = parser.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port))
    # A wall of cameras connects at once; the default queue of 5 pending
    # connections drops the rest, which then wait a second to retry.
    server.set_backlog(128)
    mounts = server.get_mount_points()
    factories = []
    for mount_arg in args.mount:
        name, files = mount_arg.split("=", 1)
        tracks = [Track(p, args.fps) for p in files.split(",") if p]
        factory = LoopFactory(tracks)
        factories.append(factory)
        mounts.add_factory(name, factory)
    if args.user:
        add_auth(server, factories, args.user, args.password or "")

    def on_client(_server, client):
        client.connect("teardown-request", lambda _client, _ctx: print("TEARDOWN", flush=True))

    server.connect("client-connected", on_client)
    if server.attach(None) == 0:
        print("FAILED to listen", flush=True)
        return 1
    print("READY %d" % server.get_bound_port(), flush=True)

    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
