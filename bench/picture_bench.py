#!/usr/bin/python3
"""The zeb tool's PNG and TIFF export and import against libvips and
ImageMagick, in one run, on the same pixels and at the same compression.

  picture_bench.py ZEB
    ZEB_BENCH_PICTURE_RUNS=5: runs of each tool on each row
    ZEB_BENCH_PICTURE_SIDES="4096 2048": the side of the gray bitmap and of
      the colour ones (rgb, ycc, c_cmyk)
    ZEB_BENCH_PICTURE_CPUS=LIST: the cores every tool is pinned to alike
      (taskset -c); the default is the first four this process may use,
      "all" pins nothing
    ZEB_BENCH_PICTURE_DIR: where the files go (default a fresh folder under
      TMPDIR, removed at the end)

Two kinds of content, made here from a fixed seed so that every run sees
the same bytes: smooth waves with Gaussian noise of sigma 2, and a
photo-like scene (a 1/f texture, which is how natural pictures spread
their detail over scales, with hard-edged objects and sensor noise). Each
is made in all four colour types that pictures carry.

The jobs, the same for every tool: export reads the raw pixels (zeb's
bitmap, the raw file for the others, both in the page cache) and writes the
picture; import decodes one picture, the one zeb exported, to raw pixels
(zeb into its bitmap, the others into a raw file). PNG at zlib level 6 with
libpng's adaptive filters and Z_FILTERED; TIFF deflate at level 6 over the
horizontal predictor. Every tool runs once a round, zeb, vips, ImageMagick,
and then again, so that all three see the same load; each figure is the
minimum, median and maximum of the runs. Time is the wall clock around the
command, peak memory the kernel's maximum resident set of its process, by
GNU time. Every decoded picture is compared with the pixels it was made
from, outside the time, so that no tool is timed on a different job.

A job a tool cannot do in one call is left out ("-") rather than replaced
by a different one: vips has no PNG preview of ycc or c_cmyk without a
colour profile, and writes no YCbCr TIFF without JPEG (its ycc TIFF holds
the same samples as RGB: the same deflate work, another photometric tag).
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy

VIPS = "/usr/bin/vips"
# Debian's convert, not whatever comes first on the PATH.
CONVERT = "/usr/bin/convert"
GNU_TIME = "/usr/bin/time"
TASKSET = "/usr/bin/taskset"

TOOLS = ("zeb", "vips", "magick")
TOOL_TITLES = {"zeb": "zeb's", "vips": "vips'", "magick": "ImageMagick's"}

# Each bitmap type: bytes a pixel, ImageMagick's raw format, its colour space.
TYPES = {
    "gray": (1, "gray", None),
    "rgb": (3, "rgb", None),
    "c_cmyk": (4, "cmyk", None),
    "ycc": (3, "rgb", "YCbCr"),
}
SEED = 20261225
STRIP_BYTES = 256 << 10  # zeb's TIFF strips; ImageMagick is given the same


def fail(message):
    print(f"picture_bench: {message}", file=sys.stderr)
    sys.exit(1)


def environment_int(name, default):
    text = os.environ.get(name, str(default))
    if not text.isdigit() or int(text) < 1:
        fail(f"{name} must be a positive whole number, not '{text}'")
    return int(text)


def sides():
    text = os.environ.get("ZEB_BENCH_PICTURE_SIDES", "4096 2048")
    parts = text.split()
    if len(parts) != 2 or not all(p.isdigit() and int(p) >= 8 for p in parts):
        fail("ZEB_BENCH_PICTURE_SIDES must be two sides of 8 or more "
             f"(gray, colour), not '{text}'")
    return int(parts[0]), int(parts[1])


def pinning():
    text = os.environ.get("ZEB_BENCH_PICTURE_CPUS", "")
    if text == "all":
        return [], "not pinned"
    if not text:
        text = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:4])
    return [TASKSET, "-c", text], f"every tool pinned to cores {text}"


# --- Content -----------------------------------------------------------


def smooth_rgb(side, rng):
    """Waves of a few periods a side, another per channel, with noise."""
    axis = numpy.arange(side) / side
    channels = []
    for hfreq, vfreq in ((2, 3), (5, 1), (1, 4)):
        wave = (numpy.sin(2 * numpy.pi * hfreq * axis)[None, :] *
                numpy.cos(2 * numpy.pi * vfreq * axis)[:, None])
        channels.append(128 + 100 * wave + rng.normal(0, 2, (side, side)))
    return numpy.stack(channels, axis=2)


def one_over_f(side, rng):
    """A field whose amplitude falls as 1/f, scaled to mean 0, sigma 1."""
    fy = numpy.fft.fftfreq(side)[:, None]
    fx = numpy.fft.rfftfreq(side)[None, :]
    frequency = numpy.hypot(fx, fy)
    frequency[0, 0] = 1
    spectrum = numpy.fft.rfft2(rng.normal(0, 1, (side, side))) / frequency
    spectrum[0, 0] = 0
    field = numpy.fft.irfft2(spectrum, s=(side, side))
    return (field - field.mean()) / field.std()


def photo_rgb(side, rng):
    """A 1/f texture in light and in colour, objects with hard edges over
    it, each shaded, and sensor noise."""
    light = one_over_f(side, rng)
    image = numpy.stack([
        118 + 45 * light + 12 * one_over_f(side, rng) for _ in range(3)
    ], axis=2)
    rows, columns = numpy.ogrid[0:side, 0:side]
    for _ in range(24):
        cy, cx = rng.uniform(0, side, 2)
        radius = rng.uniform(0.02, 0.15) * side
        inside = (rows - cy)**2 + (columns - cx)**2 < radius**2
        colour = rng.uniform(20, 235, 3)
        shade = 1 + 0.25 * light[inside]
        image[inside] = colour[None, :] * shade[:, None]
    return image + rng.normal(0, 1.5, image.shape)


def as_type(rgb, kind):
    """The bytes of a bitmap of the type, row by row from the top."""
    if kind == "gray":
        pixels = rgb @ numpy.array([0.299, 0.587, 0.114])
    elif kind == "rgb":
        pixels = rgb
    elif kind == "ycc":  # BT.601, full range, as JFIF
        matrix = numpy.array([[0.299, 0.587, 0.114],
                              [-0.168736, -0.331264, 0.5],
                              [0.5, -0.418688, -0.081312]])
        pixels = numpy.clip(rgb, 0, 255) @ matrix.T + [0, 128, 128]
    else:  # c_cmyk, the black taken out of the three inks
        light = numpy.clip(rgb, 0, 255) / 255
        black = 1 - light.max(axis=2)
        room = numpy.maximum(1 - black, 1e-9)[:, :, None]
        inks = (1 - light - black[:, :, None]) / room
        pixels = 255 * numpy.concatenate([inks, black[:, :, None]], axis=2)
    return numpy.clip(numpy.rint(pixels), 0, 255).astype(numpy.uint8)


# --- Running and measuring ---------------------------------------------


class Runner:

    def __init__(self, work, pin):
        self.work = work
        self.pin = pin
        self.figures = os.path.join(work, "figures.txt")

    def once(self, command):
        """(seconds, KiB) of one run of the command, which must succeed."""
        full = self.pin + [GNU_TIME, "-f", "%M", "-o", self.figures] + command
        start = time.perf_counter()
        done = subprocess.run(full, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=False)
        seconds = time.perf_counter() - start
        check(command, done)
        with open(self.figures, encoding="ascii") as figures:
            kib = int(figures.read().split()[-1])
        return seconds, kib

    def quiet(self, command):
        """A step outside the figures."""
        done = subprocess.run(command, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=False)
        check(command, done)


def check(command, done):
    """A failed command ends the run; so does a quiet zeb that said
    anything (a report of the library's, say), which is passed on."""
    said = done.stderr.decode(errors="replace").strip()
    if said:
        print(said, file=sys.stderr)
    if done.returncode != 0:
        fail(f"{' '.join(command)} failed ({done.returncode})")
    if said and command[0] != VIPS and command[0] != CONVERT:
        fail(f"{' '.join(command)} wrote to standard error")


def same_bytes(path, expected, what):
    with open(path, "rb") as decoded:
        if decoded.read() != expected:
            fail(f"{what} did not give back the pixels it was made from")


class Picture:
    """One bitmap of one content and colour type, and the tools' jobs on
    it."""

    def __init__(self, zeb, store, number, content, kind, side, pixels):
        self.zeb = [zeb, "--store", store, "-q"]
        self.id = str(number)
        self.content = content
        self.kind = kind
        self.side = side
        self.pixels = pixels
        self.raw = f"{content}-{kind}.raw"
        self.bands, self.magick_raw, self.magick_space = TYPES[kind]

    def name(self, format_):
        return f"{self.kind} {self.side}x{self.side} {format_}"

    def magick_in(self):
        command = [CONVERT, "-size", f"{self.side}x{self.side}", "-depth",
                   "8", f"{self.magick_raw}:{self.raw}"]
        if self.magick_space:
            command += ["-set", "colorspace", self.magick_space]
        return command

    def preview(self, format_):
        return format_ == "png" and self.kind in ("ycc", "c_cmyk")

    def export_commands(self, format_):
        """{tool: command} of the export to the tool's name.format_."""
        commands = {"zeb": self.zeb + ["export", self.id, f"zeb.{format_}"]}
        if format_ == "png":
            magick = [
                "-define", "png:compression-level=6",
                "-define", "png:compression-filter=5",
                "-define", "png:compression-strategy=1",
                "-define", "png:bit-depth=8", "-strip"
            ]
            if self.preview(format_):
                # zeb's preview: the same conversion, without a profile.
                magick = ["-colorspace", "sRGB"] + magick
            magick += ["-define",
                       f"png:color-type={0 if self.kind == 'gray' else 2}"]
            vips = "[compression=6,filter=all]"
        else:
            rows = max(1, STRIP_BYTES // (self.side * self.bands))
            magick = [
                "-compress", "zip", "-quality", "60",
                "-define", "tiff:predictor=2",
                "-define", f"tiff:rows-per-strip={rows}"
            ]
            vips = "[compression=deflate,predictor=horizontal]"
        commands["magick"] = self.magick_in() + magick + [f"magick.{format_}"]
        if not self.preview(format_):
            commands["vips"] = [
                VIPS, "rawload", self.raw, f"vips.{format_}{vips}",
                str(self.side), str(self.side), str(self.bands)
            ]
            if self.kind == "c_cmyk":
                commands["vips"] += ["--interpretation", "cmyk"]
        return commands

    def import_commands(self, picture):
        commands = {
            "zeb": self.zeb + ["import", self.id, picture],
            "vips": [VIPS, "rawsave", picture, "vips.raw"],
        }
        # ImageMagick reads a YCbCr TIFF's samples as they are and would
        # convert them to RGB on the way out: the label keeps them.
        relabel = ["-set", "colorspace", "sRGB"] if self.magick_space else []
        commands["magick"] = ([CONVERT, picture] + relabel +
                              ["-depth", "8", f"{self.magick_raw}:magick.raw"])
        return commands


def summary(values):
    return min(values), statistics.median(values), max(values)


def measure(runner, runs, commands):
    """{tool: ([seconds], [KiB])}, the tools alternating run by run."""
    results = {tool: ([], []) for tool in commands}
    for _ in range(runs):
        for tool in TOOLS:
            if tool in commands:
                seconds, kib = runner.once(commands[tool])
                results[tool][0].append(seconds)
                results[tool][1].append(kib)
    return results


def check_export(runner, picture, format_, tools):
    """Each tool's picture decodes to the bitmap's pixels, a preview to
    zeb's preview within 2 levels (ImageMagick centres Cb and Cr at 127.5,
    not 128, and rounds once more on its 16-bit samples)."""
    if picture.preview(format_):
        runner.quiet([CONVERT, f"zeb.{format_}", "-depth", "8", "rgb:a.raw"])
        runner.quiet(
            [CONVERT, f"magick.{format_}", "-depth", "8", "rgb:b.raw"])
        a = numpy.fromfile("a.raw", numpy.uint8).astype(int)
        b = numpy.fromfile("b.raw", numpy.uint8).astype(int)
        if a.shape != b.shape or numpy.abs(a - b).max() > 2:
            fail(f"ImageMagick's preview of {picture.name(format_)} is not "
                 "zeb's")
        return
    for tool in tools:
        runner.quiet([VIPS, "rawsave", f"{tool}.{format_}", "check.raw"])
        same_bytes("check.raw", picture.pixels,
                   f"{TOOL_TITLES[tool]} {picture.name(format_)}")


def check_import(runner, picture):
    runner.quiet(picture.zeb + ["read", picture.id, "check.raw"])
    same_bytes("check.raw", picture.pixels, "zeb's import")
    same_bytes("vips.raw", picture.pixels, "vips' import")
    same_bytes("magick.raw", picture.pixels, "ImageMagick's import")


def bench_picture(runner, runs, picture):
    """The rows of one bitmap: export and, but for a preview, import."""
    rows = []
    for format_ in ("png", "tif"):
        commands = picture.export_commands(format_)
        results = measure(runner, runs, commands)
        check_export(runner, picture, format_,
                     [t for t in TOOLS if t in commands])
        sizes = [
            str(os.path.getsize(f"{t}.{format_}")) if t in commands else "-"
            for t in TOOLS
        ]
        rows.append((picture.name(format_), "export", results, sizes))
        if not picture.preview(format_):
            # One picture in for all three: the one zeb wrote. The bitmap is
            # emptied first, so that the check afterwards shows that zeb's
            # import wrote its pixels.
            os.replace(f"zeb.{format_}", f"in.{format_}")
            with open("zeros.raw", "wb") as zeros:
                zeros.write(bytes(len(picture.pixels)))
            runner.quiet(picture.zeb + ["write", picture.id, "zeros.raw"])
            results = measure(runner, runs,
                              picture.import_commands(f"in.{format_}"))
            check_import(runner, picture)
            rows.append((picture.name(format_), "import", results, None))
        for leftover in os.listdir("."):
            if leftover.endswith((".png", ".tif", ".raw")) and \
                    leftover != picture.raw:
                os.remove(leftover)
    return rows


# --- Tables ------------------------------------------------------------


def seconds_cell(values):
    low, middle, high = summary(values)
    return f"{middle:.3f} ({low:.3f}-{high:.3f})"


def mib_cell(values):
    low, middle, high = summary([v / 1024 for v in values])
    return f"{middle:.1f} ({low:.1f}-{high:.1f})"


def ratio_cell(results, tool, index):
    if tool not in results:
        return "-"
    ours = statistics.median(results["zeb"][index])
    theirs = statistics.median(results[tool][index])
    return f"{ours / theirs:.2f}" if theirs > 0 else "-"


def print_table(title, rows, index, cell, with_sizes):
    """One table of the figures at `index` (0 time, 1 memory)."""
    print(f"{title}: median (min-max); zeb's median over the other's.")
    print()
    sizes_title = " bytes: zeb, vips, ImageMagick |" if with_sizes else ""
    print("| picture | step | zeb | vips | ImageMagick | zeb / vips | "
          f"zeb / ImageMagick |{sizes_title}")
    print("| --- | --- |" + " ---: |" * (6 if with_sizes else 5))
    for name, step, results, sizes in rows:
        cells = [
            cell(results[t][index]) if t in results else "-" for t in TOOLS
        ]
        line = (f"| {name} | {step} | {' | '.join(cells)} | "
                f"{ratio_cell(results, 'vips', index)} | "
                f"{ratio_cell(results, 'magick', index)} |")
        if with_sizes:
            line += f" {', '.join(sizes) if sizes else '-'} |"
        print(line)
    print()


def print_tables(header, rows):
    print(header)
    print()
    print_table("Time, seconds", rows, 0, seconds_cell, True)
    print_table("Peak resident memory, MiB", rows, 1, mib_cell, False)


def tool_versions():
    vips = subprocess.run([VIPS, "--version"], capture_output=True,
                          text=True, check=True).stdout.strip()
    magick = subprocess.run([CONVERT, "-version"], capture_output=True,
                            text=True, check=True).stdout.split("\n")[0]
    return vips.replace("-", " ", 1), magick.split()[2]


def main():
    if len(sys.argv) != 2:
        fail("usage: picture_bench.py ZEB")
    zeb = os.path.abspath(sys.argv[1])
    runs = environment_int("ZEB_BENCH_PICTURE_RUNS", 5)
    gray_side, colour_side = sides()
    pin, pin_note = pinning()
    work = os.environ.get("ZEB_BENCH_PICTURE_DIR")
    scratch = None
    if not work:
        scratch = tempfile.TemporaryDirectory(prefix="zeb-picture-bench.")
        work = scratch.name
    os.makedirs(work, exist_ok=True)
    os.chdir(work)
    store = os.path.join(work, "store")
    runner = Runner(work, pin)
    vips_version, magick_version = tool_versions()

    tables = []
    number = 0
    for content, make in (("smooth", smooth_rgb), ("photo", photo_rgb)):
        rng = numpy.random.default_rng(SEED)
        scenes = {
            side: make(side, rng)
            for side in sorted({gray_side, colour_side})
        }
        rows = []
        for kind in TYPES:
            number += 1
            side = gray_side if kind == "gray" else colour_side
            picture = Picture(zeb, store, number, content, kind, side,
                              as_type(scenes[side], kind).tobytes())
            with open(picture.raw, "wb") as raw:
                raw.write(picture.pixels)
            runner.quiet(picture.zeb + ["new", picture.id, kind,
                                        f"{side}x{side}"])
            runner.quiet(picture.zeb + ["write", picture.id, picture.raw])
            rows += bench_picture(runner, runs, picture)
            os.remove(picture.raw)
            runner.quiet(picture.zeb + ["rm", picture.id])
        tables.append((content, rows))

    titles = {
        "smooth": "smooth waves with noise",
        "photo": "photo-like: 1/f texture, hard-edged objects, noise"
    }
    for content, rows in tables:
        print_tables(
            f"# Pictures, {titles[content]}: zeb against {vips_version} and "
            f"ImageMagick {magick_version}, {runs} runs each, {pin_note}",
            rows)
    if scratch:
        scratch.cleanup()


if __name__ == "__main__":
    main()
