#!/usr/bin/env python3
"""Makes the pictures of the import tests and the picture fuzzer's seeds.

Run from the repository's root; writes fuzz/corpus/picture_import_fuzzer/.
Pictures of the users' tools come from ImageMagick's convert and from vips;
damaged ones are written here byte by byte, each damaged in one place.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

OUT = os.path.join("fuzz", "corpus", "picture_import_fuzzer")
CONVERT = "convert-im6.q16"  # Debian's ImageMagick, whatever else is on PATH


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png(width, height, colour, depth, rows, extra=b"", adler_off=False, raw_idat=None):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    data = raw_idat
    if data is None:
        data = zlib.compress(b"".join(b"\0" + row for row in rows), 9)
        if adler_off:
            data = data[:-1] + bytes([data[-1] ^ 0x01])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", data) +
            chunk(b"IEND", b""))


def png_adam7_zeros(width, height):
    """An interlaced gray PNG, all black: each of Adam7's passes a picture of
    zeros of its own size."""
    raw = bytearray()
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                           (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        w = (width - x0 + dx - 1) // dx
        h = (height - y0 + dy - 1) // dy
        if w and h:
            raw += bytes(1 + w) * h
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def lzw_codes(codes):
    """TIFF's LZW bit stream of `codes`, high bit first, each code's width
    growing as a decoder's table does (one entry a code after the first
    after a clear, one code early)."""
    bits, count, width, free, out = 0, 0, 9, 258, bytearray()
    first = True
    for code in codes:
        bits, count = (bits << width) | code, count + width
        while count >= 8:
            count -= 8
            out.append((bits >> count) & 0xFF)
        if code == 256:
            width, free, first = 9, 258, True
            continue
        if first:
            first = False
            continue
        free += 1
        if free >= (1 << width) - 1 and width < 12:
            width += 1
    if count:
        out.append((bits << (8 - count)) & 0xFF)
    return bytes(out)


def gray_rows(width, height):
    return [bytes((x * 7 + y * 13) & 0xFF for x in range(width)) for y in range(height)]


def rgb_rows(width, height):
    return [bytes(v for x in range(width) for v in ((x * 16) & 0xFF, (y * 16) & 0xFF, 200))
            for y in range(height)]


def tiff_gray(width, height, compression, strip):
    """A little-endian gray TIFF of one strip, already compressed."""
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, compression),
               (262, 3, 1), (273, 4, 8), (277, 3, 1), (278, 4, height),
               (279, 4, len(strip))]
    ifd_at = 8 + len(strip) + (len(strip) & 1)
    out = b"II*\0" + struct.pack("<I", ifd_at) + strip + b"\0" * (len(strip) & 1)
    out += struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        packed = struct.pack("<H", value) + b"\0\0" if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, 1) + packed
    return out + struct.pack("<I", 0)


def tiff_page(width, height, strip, compression=1, photometric=1, samples=1, extra=()):
    """A little-endian TIFF of one strip, already compressed, with `extra`
    entries (tag, kind, values): SHORT (3), LONG (4) or RATIONAL (5, given
    as pairs)."""
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [8] * samples),
               (259, 3, [compression]), (262, 3, [photometric]), (273, 4, [8]),
               (277, 3, [samples]), (278, 4, [height]), (279, 4, [len(strip)])]
    entries = sorted(entries + list(extra))
    body = strip + b"\0" * (len(strip) & 1)
    ifd_at = 8 + len(body)
    values_at = ifd_at + 2 + 12 * len(entries) + 4
    ifd = struct.pack("<H", len(entries))
    values = b""
    for tag, kind, items in entries:
        if kind == 5:
            packed = b"".join(struct.pack("<II", *pair) for pair in items)
        else:
            packed = struct.pack("<" + {3: "H", 4: "I"}[kind] * len(items), *items)
        if len(packed) <= 4:
            ifd += struct.pack("<HHI", tag, kind, len(items)) + packed.ljust(4, b"\0")
        else:
            ifd += struct.pack("<HHII", tag, kind, len(items), values_at + len(values))
            values += packed
    return b"II*\0" + struct.pack("<I", ifd_at) + body + ifd + struct.pack("<I", 0) + values


def strip_count_to(data, count):
    """The TIFF with its first strip's byte count set to `count`."""
    little = data[:2] == b"II"
    e = "<" if little else ">"
    (ifd,) = struct.unpack(e + "I", data[4:8])
    (n,) = struct.unpack(e + "H", data[ifd:ifd + 2])
    data = bytearray(data)
    for i in range(n):
        at = ifd + 2 + 12 * i
        tag, kind, _ = struct.unpack(e + "HHI", data[at:at + 8])
        if tag == 279:
            data[at + 8:at + 12] = (struct.pack(e + "H", count) + b"\0\0" if kind == 3
                                    else struct.pack(e + "I", count))
            return bytes(data)
    raise SystemExit("no StripByteCounts")


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def run(*command):
    subprocess.run(command, check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    g = gray_rows(16, 16)
    c = rgb_rows(16, 16)
    # Damage that a decoder only warns about, or that libpng passes over.
    write("png_adler_off.png", png(16, 16, 0, 8, g, adler_off=True))
    write("png_adler_off_large.png", png(1100, 1000, 0, 8, [bytes(1100)] * 1000, adler_off=True))
    packbits = bytearray()
    for row in g:
        packbits += bytes([127]) + row + bytes(112)  # a literal run of 128 for a row of 16
    write("tiff_packbits_overrun.tif", tiff_gray(16, 16, 32773, bytes(packbits)))
    deflated = zlib.compress(b"".join(g), 9)
    write("tiff_deflate_adler_off.tif",
          tiff_gray(16, 16, 8, deflated[:-1] + bytes([deflated[-1] ^ 0x01])))
    # One strip of more than import decodes at once (8 MiB): read a row at a
    # time.
    write("tiff_large_strip.tif",
          tiff_gray(4096, 2049, 8, zlib.compress(b"".join(gray_rows(4096, 2049)), 9)))
    # The same large strip in LZW, with the horizontal predictor and
    # without, and deflated with it: decoded by the tool itself, in pieces.
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.tif")
        with open(plain, "wb") as f:
            f.write(tiff_page(4096, 2049, b"".join(gray_rows(4096, 2049))))
        for name, codec in (("tiff_large_strip_lzw.tif", "lzw:2"),
                            ("tiff_large_strip_zip_predictor.tif", "zip:2")):
            run("tiffcp", "-c", codec, "-r", "2049", plain, os.path.join(OUT, name))
        # Without the predictor, of runs of 1024 (LZW's table fills and is
        # cleared, codes grow to 12 bits) for a seed of 40 KiB, not 1.4 MiB.
        blocks = os.path.join(tmp, "blocks.tif")
        with open(blocks, "wb") as f:
            f.write(tiff_page(4096, 2049, b"".join(
                bytes(((y >> 8) * 29 + (x >> 10) * 3) & 0xFF for x in range(4096))
                for y in range(2049))))
        run("tiffcp", "-c", "lzw", "-r", "2049", blocks,
            os.path.join(OUT, "tiff_large_strip_lzw_plain.tif"))
    large = zlib.compress(b"".join(gray_rows(4096, 2049)), 9)
    # Its stored bytes declared longer than the file; a row short; damaged
    # in its check.
    write("tiff_large_strip_cut.tif", strip_count_to(tiff_gray(4096, 2049, 8, large),
                                                     len(large) + 5000))
    write("tiff_large_strip_short.tif",
          tiff_page(4096, 2049, zlib.compress(b"".join(gray_rows(4096, 2048)), 9), 8))
    # The check's last bytes past the piece of 64 KiB that holds the last
    # row's data: seen only when the strip is read to its end.
    def strip_of(n):
        """A zlib stream of n noise bytes in a stored block, then deflated
        zeros to the strip's end, and the check."""
        noise = bytes(((i * 7919 >> 3) ^ (i * i >> 5)) & 0xFF for i in range(n))
        zeros = bytes(4096 * 2049 - n)
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        rest = packer.compress(zeros) + packer.flush()
        return (b"\x78\xda" + b"\x00" + struct.pack("<HH", n, n ^ 0xFFFF) + noise + rest +
                struct.pack(">I", zlib.adler32(noise + zeros)))
    n = 65000
    for _ in range(8):
        checked = strip_of(n)
        if len(checked) == 65536 + 2:
            break
        n += 65536 + 2 - len(checked)
    else:
        raise SystemExit("no strip of 65538 bytes")
    assert zlib.decompress(checked) == bytes(((i * 7919 >> 3) ^ (i * i >> 5)) & 0xFF
                                             for i in range(n)) + bytes(4096 * 2049 - n)
    write("tiff_large_strip_adler_off.tif",
          tiff_page(4096, 2049, checked[:-1] + bytes([checked[-1] ^ 0x01]), 8))
    # An RGB picture of 24x20 in tiles of 16x16 (the last of each row and
    # each column partial), and in planes of strips of 8 rows (the last strip
    # of each plane partial).
    with tempfile.TemporaryDirectory() as tmp:
        odd = os.path.join(tmp, "odd.tif")
        with open(odd, "wb") as f:
            f.write(tiff_page(24, 20, b"".join(rgb_rows(24, 20)), 1, 2, 3))
        run("tiffcp", "-t", "-w", "16", "-l", "16", odd, os.path.join(OUT, "tiff_tiles_partial.tif"))
        run("tiffcp", "-p", "separate", "-r", "8", odd, os.path.join(OUT, "tiff_planes_partial.tif"))
    # LZW strips of more than 8 MiB damaged: a first code that is no byte,
    # a code beyond the table, a table filled without a clear, and TIFF 5's
    # code order.
    write("tiff_lzw_first_code.tif", tiff_page(4096, 2049, lzw_codes([256, 300]), 5))
    write("tiff_lzw_beyond_table.tif", tiff_page(4096, 2049, lzw_codes([256, 65, 400]), 5))
    write("tiff_lzw_overfilled.tif",
          tiff_page(4096, 2049, lzw_codes([256, 65] + list(range(258, 4097))), 5))
    write("tiff_lzw_tiff5.tif", tiff_page(4096, 2049, b"\x00\x01" + bytes(64), 5))
    # Large strips the tool does not decode itself, or not so: PackBits
    # whose stored bytes declare more than 8 MiB, bits reversed, a
    # floating-point predictor.
    write("tiff_packbits_huge_strip.tif",
          strip_count_to(tiff_gray(4096, 2049, 32773, bytes(64)), 9 << 20))
    write("tiff_large_strip_fill_order.tif", tiff_page(4096, 2049, large, 8, extra=[(266, 3, [2])]))
    write("tiff_large_strip_predictor_3.tif", tiff_page(4096, 2049, large, 8, extra=[(317, 3, [3])]))
    # A page whose entries run past the file's end.
    write("tiff_page_cut.tif", b"II*\0" + struct.pack("<IH", 8, 100) + bytes(40))
    # Pages: none named by the header (so a TIFF whose writer was stopped
    # looks: its header is written first, its page last), one past the end,
    # pages in a loop.
    write("tiff_no_page.tif", b"II*\0\0\0\0\0")
    write("tiff_no_page_big_endian.tif", b"MM\0*\0\0\0\0" + bytes(256))
    write("tiff_page_past_end.tif", b"II*\0" + struct.pack("<I", 5000) + bytes(64))
    page = tiff_page(16, 16, b"".join(g))
    ifd_at = struct.unpack("<I", page[4:8])[0]
    entries = struct.unpack("<H", page[ifd_at:ifd_at + 2])[0]
    link_at = ifd_at + 2 + 12 * entries
    write("tiff_pages_loop.tif", page[:link_at] + struct.pack("<I", ifd_at) + page[link_at + 4:])
    # Tags that give the samples another meaning; one that means nothing.
    ycc = b"".join(bytes((v, 128, 128)) for row in g for v in row)
    one_by_one = (530, 3, [1, 1])
    write("tiff_ycbcr_bt709.tif", tiff_page(16, 16, ycc, 1, 6, 3, [
        one_by_one, (529, 5, [(2126, 10000), (7152, 10000), (722, 10000)])]))
    write("tiff_ycbcr_limited.tif", tiff_page(16, 16, ycc, 1, 6, 3, [
        one_by_one, (532, 5, [(16, 1), (235, 1), (128, 1), (240, 1), (128, 1), (240, 1)])]))
    write("tiff_ycbcr_full.tif", tiff_page(16, 16, ycc, 1, 6, 3, [
        one_by_one, (529, 5, [(299, 1000), (587, 1000), (114, 1000)]),
        (532, 5, [(0, 1), (255, 1), (128, 1), (255, 1), (128, 1), (255, 1)])]))
    write("tiff_rgb_limited.tif", tiff_page(16, 16, b"".join(c), 1, 2, 3, [
        (532, 5, [(16, 1), (235, 1), (16, 1), (235, 1), (16, 1), (235, 1)])]))
    write("tiff_gray_transfer.tif", tiff_page(16, 16, b"".join(g), extra=[
        (301, 3, [v * 257 // 2 for v in range(256)])]))
    cmyk = b"".join(bytes((v, 0, 255 - v, 9)) for row in g for v in row)
    write("tiff_cmyk_dotrange.tif", tiff_page(16, 16, cmyk, 1, 5, 4, [
        (332, 3, [1]), (336, 3, [10, 240])]))
    nibbles = bytes((row[x] & 0xF0) | (row[x + 1] >> 4) for row in g for x in range(0, 16, 2))
    palette = tiff_page(16, 16, nibbles, 1, 3, 1, [(320, 3, [v * 4369 for v in range(16)] * 3)])
    write("tiff_palette_4bit.tif", palette.replace(
        struct.pack("<HHIHH", 258, 3, 1, 8, 0), struct.pack("<HHIHH", 258, 3, 1, 4, 0)))
    write("tiff_min_is_white.tif", tiff_page(16, 16, b"".join(g), photometric=0))
    write("tiff_unknown_tag.tif", tiff_page(16, 16, b"".join(g), extra=[(65000, 3, [7])]))
    # Chunks and shapes that declare more than memory should hold.
    text = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 0, 0, 0, 0))
    for kind in (b"tEXt", b"zTXt", b"iTXt", b"sPLT"):
        write("png_huge_%s.png" % kind.decode(), text + struct.pack(">I", 0x7FFFFFFF) + kind + b"abc")
    assert len(text) + 11 == 44
    wide = png(0x7FFFFFFF, 1, 0, 8, None, raw_idat=zlib.compress(bytes(4000), 9))
    write("png_wide.png", wide + bytes(max(0, 1024 - len(wide))))
    write("pgm_wide_cut.pgm", b"P5\n2147483647 1\n255\n" + bytes(64))
    # Sizes of 0 each way, in every format.
    write("png_zero_width_no_rows.png", png(0, 16, 0, 8, [b""] * 16))
    write("png_zero_height.png", png(16, 0, 0, 8, []))
    write("tiff_zero_width.tif", tiff_gray(0, 16, 1, b""))
    write("tiff_zero_height.tif", tiff_gray(16, 0, 1, b""))
    write("pgm_zero_width.pgm", b"P5\n0 16\n255\n")
    write("pgm_zero_height.pgm", b"P5\n16 0\n255\n")
    # Palettes: all grays, colours, a colour beyond the palette, a
    # transparent entry; a colour key; alpha.
    gray_palette = b"".join(bytes((v, v, v)) for v in range(256))
    write("png_palette_gray.png", png(16, 16, 3, 8, g, chunk(b"PLTE", gray_palette)))
    colour_palette = b"".join(bytes((v, 255 - v, 7)) for v in range(256))
    write("png_palette_colour.png", png(16, 16, 3, 8, g, chunk(b"PLTE", colour_palette)))
    write("png_palette_short.png", png(16, 16, 3, 8, g, chunk(b"PLTE", gray_palette[:3 * 100])))
    write("png_palette_transparent.png",
          png(16, 16, 3, 8, g, chunk(b"PLTE", gray_palette) + chunk(b"tRNS", b"\xff" * 41 + b"\0")))
    write("png_key_transparent.png", png(16, 16, 0, 8, g, chunk(b"tRNS", struct.pack(">H", g[2][5]))))
    # The edges of the same rules: an index equal to the palette's size, one
    # entry's blue apart from its gray, an alpha of 128, a key of 255.
    at_size = [bytes(100 if (x, y) == (7, 3) else v % 100 for x, v in enumerate(row))
               for y, row in enumerate(g)]
    write("png_palette_index_at_size.png",
          png(16, 16, 3, 8, at_size, chunk(b"PLTE", gray_palette[:3 * 100])))
    blue_apart = bytearray(gray_palette)
    blue_apart[3 * 37 + 2] = 38
    write("png_palette_blue_apart.png", png(16, 16, 3, 8, g, chunk(b"PLTE", bytes(blue_apart))))
    write("png_palette_alpha_128.png",
          png(16, 16, 3, 8, g, chunk(b"PLTE", gray_palette) + chunk(b"tRNS", b"\xff" * 41 + b"\x80")))
    white = [bytes(255 if (x, y) == (9, 4) else min(v, 254) for x, v in enumerate(row))
             for y, row in enumerate(g)]
    write("png_key_255.png", png(16, 16, 0, 8, white, chunk(b"tRNS", struct.pack(">H", 255))))
    # A chunk libpng must refuse, after the image data as before it; a
    # header libpng warns of before it refuses it; an end with data.
    critical = chunk(b"ZZZZ", b"abc")
    plain = png(16, 16, 0, 8, g)
    idat_end = plain.index(b"IEND") - 4
    write("png_critical_after_idat.png", plain[:idat_end] + critical + plain[idat_end:])
    write("png_critical_before_idat.png", png(16, 16, 0, 8, g, critical))
    zero_wide = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 0, 16, 8, 0, 0, 0, 0))
    write("png_zero_width.png", zero_wide + plain[len(zero_wide):])
    write("png_iend_with_data.png", plain[:idat_end] + chunk(b"IEND", b"x"))
    # Image data whose zlib stream never ends: every row there, flushed, and
    # no end of the stream after them.
    unended = zlib.compressobj(9)
    write("png_image_data_never_ends.png", png(16, 16, 0, 8, None, raw_idat=(
        unended.compress(b"".join(b"\0" + row for row in g)) + unended.flush(zlib.Z_SYNC_FLUSH))))
    # Interlaced pictures are read whole: 4096x2040 fits the 8 MiB with
    # libpng's row pointers, 4096x2049 does not.
    for height in (2040, 2049):
        write("png_interlaced_4096x%d.png" % height, png_adam7_zeros(4096, height))
    alpha = [bytes(v for x in range(16) for v in (row[x], 255 if (x, y) != (3, 9) else 254))
             for y, row in enumerate(g)]
    write("png_alpha_not_opaque.png", png(16, 16, 4, 8, alpha))
    with tempfile.TemporaryDirectory() as tmp:
        gray = os.path.join(tmp, "gray.pgm")
        rgb = os.path.join(tmp, "rgb.ppm")
        with open(gray, "wb") as f:
            f.write(b"P5\n16 16\n255\n" + b"".join(g))
        with open(rgb, "wb") as f:
            f.write(b"P6\n16 16\n255\n" + b"".join(c))
        write("pgm_gray.pgm", open(gray, "rb").read())
        write("ppm_rgb.ppm", open(rgb, "rb").read())
        o = lambda name: os.path.join(OUT, name)
        # ImageMagick.
        run(CONVERT, gray, "-define", "png:color-type=3", o("im_palette_gray.png"))
        run(CONVERT, rgb, "PNG8:" + o("im_palette_rgb.png"))
        run(CONVERT, rgb, "-alpha", "on", "-define", "png:color-type=6", o("im_rgba_opaque.png"))
        run(CONVERT, gray, "-alpha", "on", "-define", "png:color-type=4", o("im_ga_opaque.png"))
        run(CONVERT, rgb, "-interlace", "PNG", o("im_interlaced.png"))
        run(CONVERT, rgb, "-define", "tiff:tile-geometry=16x16", o("im_tiled.tif"))
        run(CONVERT, rgb, "-interlace", "plane", o("im_planar.tif"))
        negative = os.path.join(tmp, "negative.pgm")
        with open(negative, "wb") as f:
            f.write(b"P5\n16 16\n255\n" + bytes(255 - v for row in g for v in row))
        run(CONVERT, gray, negative, o("im_two_pages.tif"))
        # The same pages big-endian, and in a BigTIFF: their links differ.
        run("tiffcp", "-B", o("im_two_pages.tif"), o("tiff_two_pages_big_endian.tif"))
        run("tiffcp", "-8", o("im_two_pages.tif"), o("tiff_two_pages_bigtiff.tif"))
        # A strip of noise, cut to a fifth: libjpeg warns and makes up the rest.
        noise = os.path.join(tmp, "noise.pgm")
        with open(noise, "wb") as f:
            f.write(b"P5\n48 48\n255\n" + bytes((i * 7919 >> 3) & 0xFF for i in range(48 * 48)))
        jpeg = os.path.join(tmp, "jpeg.tif")
        run(CONVERT, noise, "-compress", "jpeg", jpeg)
        write("tiff_jpeg_cut.tif", strip_count_to(open(jpeg, "rb").read(), 100))
        # vips.
        run("vips", "copy", rgb, o("vips_interlaced.png[interlace]"))
        run("vips", "bandjoin_const", rgb, o("vips_rgba_opaque.png"), "255")
        run("vips", "copy", rgb, o("vips_tiled.tif[tile,tile-width=16,tile-height=16]"))
        run("vips", "copy", gray, o("vips_tiled_gray.tif[tile,tile-width=16,tile-height=16,compression=deflate]"))


if __name__ == "__main__":
    sys.exit(main())
