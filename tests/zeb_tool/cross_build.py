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
Then descriptions at the edges (resolutions 0, 1, past what a PNG can say
and 2^31-1; one pixel, and the widest row a PNG or TIFF takes) are exported
by both builds from the same samples: the files must be the same bytes, and
what each says on standard error the same words.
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
WIDEST_ROW = 4194304  # bytes: the longest row a PNG or TIFF export takes
PNG_MOST_DPI = 54546084  # the most a PNG's pixels a metre can say
# (type, extension, bytes a pixel, width, height, horizontal and vertical
# resolution)
EDGES = [
    (3, "gray", 1, 1, 1, 0, 0),
    (3, "gray", 1, 1, 1, 1, 1),
    (3, "gray", 1, 1, 1, 0, 300),
    (3, "gray", 1, 2, 3, PNG_MOST_DPI, PNG_MOST_DPI + 1),
    (4, "rgb", 3, 1, 1, 54546085, 54546085),
    (4, "rgb", 3, 1, 1, 2147483647, 2147483647),
    (7, "ycc", 3, 1, 1, 2147483647, 1),
    (3, "gray", 1, WIDEST_ROW, 1, 72, 72),
    (4, "rgb", 3, WIDEST_ROW // 3, 2, 300, 300),
    (5, "c_cmyk", 4, WIDEST_ROW // 4, 1, 600, 600),
    (7, "ycc", 3, WIDEST_ROW // 3, 1, 0, 0),
]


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

    def run(self, *args, notes=False):
        """Runs zeb in WORK with a store of its own; fails on any error, and
        on any word on standard error unless `notes`. Gives standard error."""
        words = self.command + ["--store", "store-" + self.name, "-q"] + list(args)
        done = subprocess.run(words, cwd=self.work, capture_output=True, text=True)
        if done.returncode != 0 or (done.stderr and not notes):
            raise AssertionError("%s zeb %s: status %d, %s" % (
                self.name, " ".join(args), done.returncode, done.stderr.strip()))
        return done.stderr.replace("\r\n", "\n")


def read(work, name):
    with open(os.path.join(work, name), "rb") as f:
        return f.read()


def compare_edges(builds, work, rng, failures):
    """Both builds export each edge description from the same samples: the
    same bytes, the same notes. Gives the number of pictures compared."""
    compared = 0
    for index, (number, extension, samples, width, height, x, y) in enumerate(EDGES):
        bitmap = 5000 + index
        raw = "edge%d.raw" % bitmap
        with open(os.path.join(work, raw), "wb") as f:
            f.write(rng.randbytes(width * height * samples))
        pictures = formats_of(number, samples) + (["png"] if number in PREVIEWED else [])
        for picture in pictures:
            case = "%s %dx%d at %dx%d dpi as %s" % (extension, width, height, x, y, picture)
            outputs = []
            try:
                for build in builds:
                    # One name for both, as the notes name the file.
                    name = "edge%d.%s" % (bitmap, picture)
                    build.run("new", str(bitmap), str(number), "%dx%d" % (width, height),
                              "--res", "%dx%d" % (x, y))
                    build.run("write", str(bitmap), raw)
                    notes = build.run("export", str(bitmap), name, notes=True)
                    build.run("rm", str(bitmap))
                    outputs.append((read(work, name), notes))
                    os.remove(os.path.join(work, name))
            except AssertionError as error:
                failures.append("%s: %s" % (case, error))
                continue
            compared += 1
            (linux_bytes, linux_notes), (windows_bytes, windows_notes) = outputs
            if linux_bytes != windows_bytes:
                failures.append(case + ": the builds wrote different bytes")
            if linux_notes != windows_notes:
                failures.append("%s: the builds said different things:\n%s\n%s" % (
                    case, linux_notes, windows_notes))
            clamped = picture == "png" and max(x, y) > PNG_MOST_DPI
            if clamped != ("more than a PNG can say" in linux_notes):
                failures.append("%s: %s note of a resolution a PNG cannot say: %r" % (
                    case, "no" if clamped else "a", linux_notes))
    return compared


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
    pictures = bitmap + compare_edges(builds, work, rng, failures)
    for failure in failures:
        print(failure)
    print("cross build: %d pictures, %d failed" % (pictures, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
