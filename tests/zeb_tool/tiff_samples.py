"""A TIFF reader and writer of its own for the picture tests.

  tiff_samples.py read PICTURE RAW     the samples of an 8-bit strip TIFF
                                       (none or deflate, with or without the
                                       horizontal predictor), top-down
  tiff_samples.py write RAW PICTURE WIDTH HEIGHT PHOTOMETRIC SAMPLES
                                       an uncompressed little-endian TIFF

It knows nothing of the tool and reads every colour space as its samples
are, YCbCr too, which ImageMagick converts to RGB on the way.
"""

import struct
import sys
import zlib


def read_tags(data):
    order = {b"II": "<", b"MM": ">"}[data[:2]]
    if struct.unpack(order + "H", data[2:4])[0] != 42:
        raise SystemExit("not a classic TIFF")
    (offset,) = struct.unpack(order + "I", data[4:8])
    (count,) = struct.unpack(order + "H", data[offset:offset + 2])
    sizes = {1: 1, 3: 2, 4: 4, 5: 8}
    codes = {1: "B", 3: "H", 4: "I"}
    tags = {}
    for i in range(count):
        entry = data[offset + 2 + 12 * i:offset + 14 + 12 * i]
        tag, kind, n = struct.unpack(order + "HHI", entry[:8])
        size = sizes.get(kind, 1) * n
        where = entry[8:12] if size <= 4 else data[
            struct.unpack(order + "I", entry[8:12])[0]:][:size]
        if kind in codes:
            tags[tag] = list(struct.unpack(order + codes[kind] * n, where[:size]))
    return tags


def read(picture, raw):
    data = open(picture, "rb").read()
    tags = read_tags(data)
    width, height = tags[256][0], tags[257][0]
    samples = tags.get(277, [1])[0]
    if tags.get(258, [8])[0] != 8 or tags.get(284, [1])[0] != 1 or 322 in tags:
        raise SystemExit("only 8-bit, interleaved strip TIFFs")
    compression = tags.get(259, [1])[0]
    predictor = tags.get(317, [1])[0]
    rows_per_strip = tags.get(278, [height])[0]
    row_bytes = width * samples
    out = bytearray()
    for offset, count in zip(tags[273], tags[279]):
        strip = data[offset:offset + count]
        if compression in (8, 32946):
            strip = zlib.decompress(strip)
        elif compression != 1:
            raise SystemExit("compression %d" % compression)
        strip = bytearray(strip)
        if predictor == 2:
            for start in range(0, len(strip), row_bytes):
                for i in range(start + samples, start + row_bytes):
                    strip[i] = (strip[i] + strip[i - samples]) & 0xFF
        elif predictor != 1:
            raise SystemExit("predictor %d" % predictor)
        out += strip[:rows_per_strip * row_bytes]
    open(raw, "wb").write(bytes(out[:row_bytes * height]))


def write(raw, picture, width, height, photometric, samples):
    pixels = open(raw, "rb").read()
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [8] * samples),
               (259, 3, [1]), (262, 3, [photometric]), (273, 4, [0]),
               (277, 3, [samples]), (278, 4, [height]), (279, 4, [len(pixels)]),
               (284, 3, [1])]
    if photometric == 6:  # a sample a pixel, as the tool writes YCbCr
        entries.append((530, 3, [1, 1]))
    if photometric == 5:
        entries.append((332, 3, [1]))  # InkSet: CMYK
    entries.sort()
    header_size = 8
    ifd_size = 2 + 12 * len(entries) + 4
    extra = bytearray()
    extra_at = header_size + ifd_size
    pixels_at = extra_at + 2 * samples + 2  # room for BitsPerSample's values
    ifd = struct.pack("<H", len(entries))
    for tag, kind, values in entries:
        if tag == 273:
            values = [pixels_at]
        body = struct.pack("<" + {3: "H", 4: "I"}[kind] * len(values), *values)
        if len(body) > 4:
            ifd += struct.pack("<HHII", tag, kind, len(values), extra_at + len(extra))
            extra += body
        else:
            ifd += struct.pack("<HHI", tag, kind, len(values)) + body.ljust(4, b"\0")
    ifd += struct.pack("<I", 0)
    extra = bytes(extra).ljust(pixels_at - extra_at, b"\0")
    with open(picture, "wb") as out:
        out.write(b"II" + struct.pack("<HI", 42, header_size) + ifd + extra + pixels)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3])
    else:
        write(sys.argv[2], sys.argv[3], *map(int, sys.argv[4:8]))
