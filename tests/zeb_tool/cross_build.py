#!/usr/bin/env python3
"""The two builds of zeb against each other: what one exports, the other
imports to the same bytes.

Usage: cross_build.py WORK LINUX_ZEB WINDOWS_ZEB [EMULATOR...]

For every type and every picture format that holds it without loss, each
build exports a bitmap of random samples and the other imports the picture;
the bitmap's bytes must come back as they were. The RGB previews (PNG) of
c_cmyk and ycc bitmaps, which import does not take back, are each imported
by the other build into an rgb bitmap: both builds' previews of the same
samples must hold the same pixels.
LINUX_ZEB empty: nothing to run against, which the exit status 77 says
(ctest's SKIP_RETURN_CODE).
"""
import os
import random
import shutil
import subprocess
import sys

WIDTH, HEIGHT = 37, 23  # odd, so that no row is a round number of bytes
# (number, extension of its files, bytes a pixel)
TYPES = [(0, "ras", 1), (1, "mll", 1), (2, "mkro", 1), (3, "gray", 1),
         (4, "rgb", 3), (5, "c_cmyk", 4), (6, "mkro", 1), (7, "ycc", 3)]
PREVIEWED = {5, 7}  # their PNG is an RGB preview


def formats_of(number, samples):
    """The picture extensions that hold the type without loss."""
    if number in PREVIEWED:
        return ["tif"]
    return ["pgm" if samples == 1 else "ppm", "png", "tif"]


class Zeb:
    def __init__(self, name, command, work):
        self.name = name
        self.command = command
        self.work = work

    def run(self, *args):
        """Runs zeb in WORK with a store of its own; fails on any error."""
        words = self.command + ["--store", "store-" + self.name, "-q"] + list(args)
        done = subprocess.run(words, cwd=self.work, capture_output=True, text=True)
        if done.returncode != 0 or done.stderr:
            raise AssertionError("%s zeb %s: status %d, %s" % (
                self.name, " ".join(args), done.returncode, done.stderr.strip()))


def read(work, name):
    with open(os.path.join(work, name), "rb") as f:
        return f.read()


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    work, linux, windows = (os.path.abspath(sys.argv[1]), sys.argv[2],
                            os.path.abspath(sys.argv[3]))
    emulator = sys.argv[4:]
    if not linux:
        print("no Linux zeb to run against: configure the Windows build with "
              "ZEB_PEER_ZEB set to one (scripts/test.sh does)")
        return 77
    linux = os.path.abspath(linux)
    if not os.access(linux, os.X_OK):
        sys.exit("the Linux zeb %s is not there" % linux)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    builds = [Zeb("linux", [linux], work), Zeb("windows", emulator + [windows], work)]
    rng = random.Random(27)
    samples_of = {number: bytes(rng.randrange(256) for _ in range(WIDTH * HEIGHT * samples))
                  for number, _, samples in TYPES}
    size = "%dx%d" % (WIDTH, HEIGHT)
    failures = []
    previews = {}  # (type, writer): the preview's pixels, as the reader read them
    bitmap = 0
    for writer, reader in (builds, builds[::-1]):
        for number, extension, samples in TYPES:
            data = samples_of[number]
            for picture in formats_of(number, samples):
                bitmap += 1
                case = "%s %s exported by %s, imported by %s" % (
                    extension, picture, writer.name, reader.name)
                raw = "data%d.raw" % bitmap
                name = "picture%d.%s" % (bitmap, picture)
                back = "back%d.raw" % bitmap
                with open(os.path.join(work, raw), "wb") as f:
                    f.write(data)
                try:
                    writer.run("new", str(bitmap), str(number), size)
                    writer.run("write", str(bitmap), raw)
                    writer.run("export", str(bitmap), name)
                    reader.run("new", str(bitmap), str(number), size)
                    reader.run("import", str(bitmap), name)
                    reader.run("read", str(bitmap), back)
                    if read(work, back) != data:
                        failures.append(case + ": other bytes came back")
                    if number in PREVIEWED:
                        # The same bitmap's RGB preview, read by the reader
                        # into an rgb bitmap.
                        preview = "preview%d.png" % bitmap
                        writer.run("export", str(bitmap), preview)
                        reader.run("new", str(1000 + bitmap), "rgb", size)
                        reader.run("import", str(1000 + bitmap), preview)
                        reader.run("read", str(1000 + bitmap), "preview%d.raw" % bitmap)
                        previews[(number, writer.name)] = read(work, "preview%d.raw" % bitmap)
                except AssertionError as error:
                    failures.append("%s: %s" % (case, error))
    for number, extension, _ in TYPES:
        if number in PREVIEWED and len({previews.get((number, b.name)) for b in builds}) != 1:
            failures.append("the RGB previews of %s differ between the builds" % extension)
    for failure in failures:
        print(failure)
    print("cross build: %d pictures, %d failed" % (bitmap, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
