#!/usr/bin/python3
"""An independent PNG reader for the tests (struct and zlib only).

  png_read.py FILE            -> "W H" then "min r g b" and "max r g b" over all pixels
  png_read.py FILE --raw OUT  -> also writes the decoded RGB bytes to OUT

Checks the signature, every chunk's CRC, the zlib stream (its Adler-32 too)
and the filter bytes; exits 1 with a message on any fault. Only 8-bit RGB is
accepted, as that is what the program writes.
"""

import struct
import sys
import zlib


def fail(text):
    print("BAD " + text)
    sys.exit(1)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("signature")
    at = 8
    chunks = []
    while at < len(data):
        if at + 12 > len(data):
            fail("truncated chunk")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            fail("crc of " + kind.decode("latin1"))
        chunks.append((kind, body))
        at += 12 + length
    kinds = [k for k, _ in chunks]
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND":
        fail("chunk order %r" % kinds)
    width, height, depth, colour, comp, filt, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, comp, filt, interlace) != (8, 2, 0, 0, 0):
        fail("header %r" % ((depth, colour, comp, filt, interlace),))
    raw = zlib.decompress(b"".join(b for k, b in chunks if k == b"IDAT"))
    stride = width * 3
    if len(raw) != height * (stride + 1):
        fail("data length %d" % len(raw))
    pixels = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f] if f <= 4 else fail("filter %d" % f)
            line[i] = (line[i] + pred) & 0xFF
        pixels += line
        prev = line
    print("%d %d" % (width, height))
    lo = [min(pixels[i::3]) if pixels else 0 for i in range(3)]
    hi = [max(pixels[i::3]) if pixels else 0 for i in range(3)]
    print("min %d %d %d" % tuple(lo))
    print("max %d %d %d" % tuple(hi))
    if len(sys.argv) > 3 and sys.argv[2] == "--raw":
        open(sys.argv[3], "wb").write(bytes(pixels))


main()
