#!/usr/bin/env python3
"""The PNGs zeb exports, read back by Python's own zlib: every chunk's CRC,
one zlib stream for all the image data (its Adler-32 checked as it ends),
whose rows unfiltered are the bitmap's samples, and the pHYs the bitmap's
resolution in pixels a metre (the most a PNG can say for more).

Usage: png_read_back.py WORK ZEB [EMULATOR...]

The image data is deflated in segments on several threads, each with the
end of the one before as its dictionary: samples that repeat across the
segments' borders make back references into it, which decode to other
bytes (and fail the stream's check) when a segment was given another.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

MOST = 0x7FFFFFFF
# (what it shows, type, bytes a pixel, width, height, resolution)
CASES = [
    ("gray rows repeating across segment borders", "gray", 1, 1500, 701, (300, 300)),
    ("rgb rows repeating across segment borders", "rgb", 3, 700, 400, (72, 96)),
    ("random gray samples", "gray", 1, 1024, 600, (0, 0)),
    ("a resolution past what a PNG can say", "gray", 1, 1, 1, (60000000, 1)),
    ("the most a PNG can say, and one past it", "rgb", 3, 2, 2, (54546084, 54546085)),
]


def samples(width, height, pixel, seed, repeating):
    rng = random.Random(seed)
    row = width * pixel
    if not repeating:
        return rng.randbytes(row * height)
    # Seven random rows over and over: what deflate finds again within its
    # 32 KiB window, across every segment's start.
    block = rng.randbytes(row * 7)
    return (block * (height // 7 + 1))[:row * height]


def pixels_a_metre(dpi):
    # round(dpi / 0.0254), in exact integers; never a half.
    return min(MOST, (dpi * 10000 + 127) // 254)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(data, width, height, pixel):
    row = width * pixel
    out = bytearray()
    previous = bytearray(row)
    at = 0
    for _ in range(height):
        kind, line = data[at], bytearray(data[at + 1:at + 1 + row])
        at += 1 + row
        for i in range(row):
            left = line[i - pixel] if i >= pixel else 0
            up = previous[i]
            corner = previous[i - pixel] if i >= pixel else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                raise ValueError("filter type %d" % kind)
        out += line
        previous = line
    return bytes(out)


def chunks(png):
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    at = 8
    while at < len(png):
        size, = struct.unpack(">I", png[at:at + 4])
        kind, data = png[at + 4:at + 8], png[at + 8:at + 8 + size]
        crc, = struct.unpack(">I", png[at + 8 + size:at + 12 + size])
        if zlib.crc32(kind + data) != crc:
            raise ValueError("%s: CRC error" % kind.decode("latin-1"))
        yield kind, data
        at += 12 + size


def check(png, width, height, pixel, data, resolution):
    """What is wrong with the PNG: a list of texts."""
    problems = []
    found = list(chunks(png))
    stream = b"".join(data for kind, data in found if kind == b"IDAT")
    inflater = zlib.decompressobj()
    raw = inflater.decompress(stream)  # raises on a wrong Adler-32
    if not inflater.eof or inflater.unused_data:
        problems.append("the image data is not one whole zlib stream")
    if len(raw) != height * (1 + width * pixel):
        problems.append("%d bytes of rows, expected %d" % (len(raw), height * (1 + width * pixel)))
    elif unfilter(raw, width, height, pixel) != data:
        problems.append("the rows are not the bitmap's samples")
    phys = [data for kind, data in found if kind == b"pHYs"]
    if resolution == (0, 0):
        if phys:
            problems.append("a pHYs for an unknown resolution")
    elif phys != [struct.pack(">IIB", *map(pixels_a_metre, resolution), 1)]:
        problems.append("pHYs %r for %r dpi" % (phys, resolution))
    return problems


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    work, zeb = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    emulator = sys.argv[3:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    for number, (shown, kind, pixel, width, height, resolution) in enumerate(CASES, 1):
        data = samples(width, height, pixel, number, "repeating" in shown)
        with open(os.path.join(work, "data.raw"), "wb") as f:
            f.write(data)
        name = "picture%d.png" % number
        for args in (["new", str(number), kind, "%dx%d" % (width, height),
                      "--res", "%dx%d" % resolution],
                     ["write", str(number), "data.raw"],
                     ["export", str(number), name]):
            done = subprocess.run(emulator + [zeb, "-q"] + args, cwd=work,
                                  capture_output=True, timeout=300)
            if done.returncode != 0:
                failures.append("%s: zeb %s: %s" % (shown, " ".join(args),
                                                    done.stderr.decode(errors="replace")))
                break
        else:
            with open(os.path.join(work, name), "rb") as f:
                png = f.read()
            try:
                failures += ["%s: %s" % (shown, p)
                             for p in check(png, width, height, pixel, data, resolution)]
            except (ValueError, zlib.error) as error:
                failures.append("%s: %s" % (shown, error))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
