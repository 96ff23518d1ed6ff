#!/usr/bin/env python3
"""zeb sheet's page in a real browser: Debian's chromium, headless.

Usage: sheet_browser_test.py WORK ZEB PEER_ZEB [EMULATOR...]

A store of every type, a sensitive bitmap, an incomplete one, one not
written, one with a second name and files named to break HTML goes through
zeb sheet; chromium opens the page, and through its DOM and screenshots the
test checks that every picture decoded and shows the bitmap's own colours,
that nothing but the page's own script ran, that nothing was asked of the
network, that no error was told, that the filter shows the right rows and
that without script every row shows. PEER_ZEB, when not empty, is a Linux
zeb (the Windows leg gives it): both builds' pages of one store must be the
same bytes.
"""
import base64
import hashlib
import html
import os
import re
import shutil
import subprocess
import sys

import chromium_page

# (id, type, width, height, [(share of the rows, pixel)], sensitive)
# Pixels are the bitmap's bytes; each band takes its share of the rows, top
# down, so that a picture upside down or cut shows.
BITMAPS = [
    (1, "0", 30, 20, [(1, b"\x11")], False),
    (2, "1", 20, 30, [(1, b"\x3c")], False),
    (3, "gray", 64, 48, [(1, b"\x28"), (1, b"\xc8")], False),
    (4, "rgb", 300, 100, [(1, b"\xfa\x14\x1e"), (1, b"\x0a\xc8\x5a")], False),
    (5, "c_cmyk", 12, 10, [(1, b"\x0a\xc8\x1e\x14")], False),
    (6, "6", 8, 8, [(1, b"\x78")], False),
    (7, "ycc", 400, 20, [(1, b"\x64\x5a\xc8")], False),
    (8, "2", 5, 5, [(1, b"\xe6")], False),
    (9, "gray", 10, 10, [(1, b"\x63")], True),
]
INCOMPLETE, UNWRITTEN, LINKED = 10, 11, 12
LINKED_BITMAP = (LINKED, "gray", 2, 2, [(1, b"\x50")], False)
# Names of files that are not bitmap files: each would run script, end an
# attribute or move a terminal's cursor if the page took it as markup.
HOSTILE = [
    b"<img src=x onerror=window.zebInjected=1>.txt",
    b"\"><svg onload=window.zebInjected=2>",
    b"<script>window.zebInjected=3",
    b"it's & \"quoted\" \x01\x1b[31m\xff.bin",
]
# Names that the Windows build can hold as well, for the page of both.
PORTABLE = [b"it's & a 'note'.txt", b"zeb_5_1_1_x.gray"]


def expected_rgb(kind, pixel):
    if kind == "c_cmyk":
        c, m, y, k = pixel
        return tuple(((255 - v) * (255 - k) + 127) // 255 for v in (c, m, y))
    if kind == "ycc":
        y, cb, cr = pixel[0], pixel[1] - 128.0, pixel[2] - 128.0

        def clamp(v):
            return max(0, min(255, int(round(v))))
        return (clamp(y + 1.402 * cr), clamp(y - 0.344136 * cb - 0.714136 * cr),
                clamp(y + 1.772 * cb))
    if len(pixel) == 1:
        return (pixel[0],) * 3
    return tuple(pixel)


def thumb_size(width, height, longest=160):
    if max(width, height) <= longest:
        return width, height
    if width >= height:
        return longest, max(1, (2 * height * longest + width) // (2 * width))
    return max(1, (2 * width * longest + height) // (2 * height)), longest


def shown_name(name):
    """A name as the page shows it: printable UTF-8 as it is, a backslash
    doubled, every other byte as \\xHH."""
    out, at = "", 0
    while at < len(name):
        for length in (4, 3, 2, 1):
            piece = name[at:at + length]
            try:
                text = piece.decode("utf-8")
            except UnicodeDecodeError:
                continue
            if len(text) == 1 and (ord(text) >= 0xa0 or 0x20 <= ord(text) < 0x7f):
                out += "\\\\" if text == "\\" else text
                at += length
                break
        else:
            out += "\\x%02X" % name[at]
            at += 1
    return out


class Zeb:
    def __init__(self, command, work, store):
        self.command, self.work, self.store = command, work, store

    def run(self, *args, data=None):
        done = subprocess.run(self.command + ["--store", self.store, "-q"] + list(args),
                              cwd=self.work, input=data, capture_output=True)
        if done.returncode != 0 or done.stderr:
            raise AssertionError("zeb %s: status %d, %s" % (
                " ".join(args), done.returncode, done.stderr.decode(errors="replace")))


def make_store(zeb, strays, link):
    for number, kind, width, height, bands, sensitive in BITMAPS:
        zeb.run("new", str(number), kind, "%dx%d" % (width, height),
                *(["--sensitive"] if sensitive else []))
        rows, total = [], sum(share for share, _ in bands)
        for index, (share, pixel) in enumerate(bands):
            count = height * share // total if index < len(bands) - 1 else height - len(rows)
            rows += [pixel * width] * count
        zeb.run("write", str(number), data=b"".join(rows))
    zeb.run("new", str(INCOMPLETE), "gray", "10x10")
    zeb.run("write", str(INCOMPLETE), data=b"\x80" * 100)
    zeb.run("new", str(UNWRITTEN), "gray", "4x4")
    folder = os.path.join(zeb.work, zeb.store).encode()
    names = os.listdir(folder)
    cut = [n for n in names if n.startswith(b"zeb_5_10_10_%d_" % INCOMPLETE)][0]
    os.truncate(os.path.join(folder, cut), 37)
    if link:
        zeb.run("new", str(LINKED), "gray", "2x2")
        zeb.run("write", str(LINKED), data=LINKED_BITMAP[4][0][1] * 4)
        linked = [n for n in os.listdir(folder) if n.startswith(b"zeb_5_2_2_%d_" % LINKED)][0]
        os.link(os.path.join(folder, linked), os.path.join(zeb.work.encode(), b"second-name"))
    for name in strays:
        open(os.path.join(folder, name), "wb").close()


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, good, what):
        if not good:
            self.failures.append(what)
        return good


def inline(page, tag):
    return re.search(r"<%s>(.*?)</%s>" % (tag, tag), page, re.S).group(1)


def check_policy(checks, page):
    policy = html.unescape(re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"',
                                     page).group(1))
    for tag, directive in (("script", "script-src"), ("style", "style-src")):
        digest = base64.b64encode(hashlib.sha256(inline(page, tag).encode()).digest()).decode()
        checks.expect("%s 'sha256-%s';" % (directive, digest) in policy,
                      "the policy does not allow the page's %s by its hash: %s" % (tag, policy))
    for part in ("default-src 'none'", "img-src data:"):
        checks.expect(part in policy, "the policy lacks %s: %s" % (part, policy))
    checks.expect(len(re.findall(r"<script", page)) == 1, "more than the page's one script")


def open_page(url):
    with open(url[len("file://"):], encoding="utf-8") as page:
        return page.read()


def check_page(checks, browser, url, emulated, sensitive_shown):
    browser.open(url)
    checks.expect(browser.evaluate("window.zebInjected === undefined"),
                  "a script of a file name ran: zebInjected is %s"
                  % browser.evaluate("String(window.zebInjected)"))
    # Elements that only a name taken as markup would have made.
    foreign = browser.evaluate("""Array.from(document.querySelectorAll(
        'script, svg, img:not(#bitmaps td.picture > img)'), e => e.outerHTML)""")
    checks.expect(foreign == ["<script>" + inline(open_page(url), "script") + "</script>"],
                  "elements that the page does not make: %s" % foreign[:3])
    checks.expect(browser.show_all_pictures() == 0, "pictures still wait after a scroll")
    images = browser.evaluate("""Promise.all(Array.from(
          document.querySelectorAll('#bitmaps td.picture > img'), i => i.decode()))
        .then(() => Array.from(document.querySelectorAll('#bitmaps td.picture > img'), i => {
          const r = i.getBoundingClientRect();
          return {id: +i.closest('tr').dataset.id, width: i.naturalWidth,
                  height: i.naturalHeight, x: r.left, y: r.top};
        }))""")
    by_id = {image["id"]: image for image in images}
    pictured = [b for b in BITMAPS if sensitive_shown or not b[5]]
    if not emulated:
        pictured.append(LINKED_BITMAP)
    checks.expect(sorted(by_id) == sorted(b[0] for b in pictured),
                  "pictures of %s, not of %s" % (sorted(by_id), [b[0] for b in pictured]))
    for number, kind, width, height, bands, _ in pictured:
        image = by_id.get(number)
        if image is None:
            continue
        size = thumb_size(width, height)
        if not checks.expect((image["width"], image["height"]) == size,
                             "bitmap %d: a picture of %dx%d, not %dx%d" % (
                                 number, image["width"], image["height"], *size)):
            continue
        total, top = sum(share for share, _ in bands), 0
        for share, pixel in bands:
            # The middle of the band, away from the rows it shares.
            middle = top + share * size[1] / total / 2
            top += share * size[1] / total
            point = (int(image["x"] + size[0] // 2), int(image["y"] + middle))
            shown = browser.pixel(*point)
            want = expected_rgb(kind, pixel)
            checks.expect(all(abs(a - b) <= 2 for a, b in zip(shown, want)),
                          "bitmap %d (%s) shows %s at %s, its colour is %s" % (
                              number, kind, shown, point, want))
    cells = browser.evaluate("""Object.fromEntries(Array.from(
        document.querySelectorAll('#bitmaps tbody tr'),
        r => [r.dataset.id, r.cells[0].textContent + ' | ' + r.cells[6].textContent]))""")
    checks.expect("only 37 of its 100 bytes are there" in cells.get(str(INCOMPLETE), ""),
                  "the incomplete bitmap's row: %r" % cells.get(str(INCOMPLETE)))
    checks.expect("unwritten" in cells.get(str(UNWRITTEN), ""),
                  "the unwritten bitmap's row: %r" % cells.get(str(UNWRITTEN)))
    if not sensitive_shown:
        checks.expect("sensitive: no picture" in cells.get("9", ""),
                      "the sensitive bitmap's row: %r" % cells.get("9"))
        note = browser.evaluate("document.getElementById('sensitive-note').textContent")
        checks.expect("--show-sensitive" in note, "the page does not say: %r" % note)
    if not emulated:
        # Under Wine a Windows program sees another link count and other
        # names for files named with bytes Windows does not allow.
        checks.expect("its file has 2 names" in cells.get(str(LINKED), ""),
                      "the second name is not shown: %r" % cells.get(str(LINKED)))
        names = browser.evaluate("Array.from(document.querySelectorAll('#findings .name'),"
                                 " n => n.textContent)")
        for name in HOSTILE:
            checks.expect(shown_name(name) in names,
                          "the name %r shows as none of %r" % (name, names))
    rows = [str(b[0]) for b in BITMAPS] + [str(INCOMPLETE), str(UNWRITTEN)]
    if not emulated:
        rows.append(str(LINKED))
    # What each query must show, from the bitmaps' own list.
    queries = [
        ("", rows),
        ("rgb", ["4"]),
        ("incomplete", [str(INCOMPLETE)]),
        ("unwritten", [str(UNWRITTEN)]),
        ("mkro", ["6", "8"]),
        ("3", ["3", "9", str(INCOMPLETE), str(UNWRITTEN)] +
         ([str(LINKED)] if not emulated else [])),
        ("gray complete", ["3", "9"] + ([str(LINKED)] if not emulated else [])),
        ("7", ["7"]),
        ("nothing", []),
    ]
    for query, want in queries:
        shown = browser.evaluate("""(() => { const f = document.getElementById('filter');
            f.value = %r; f.dispatchEvent(new Event('input'));
            return Array.from(document.querySelectorAll('#bitmaps tbody tr'))
              .filter(r => !r.hidden && r.offsetParent !== null).map(r => r.dataset.id); })()"""
                                 % query)
        checks.expect(sorted(shown) == sorted(want),
                      "the filter %r shows %s, not %s" % (query, shown, sorted(want)))
    checks.expect(not browser.errors(), "the page told errors: %s" % browser.errors())
    foreign = [u for u in browser.requests() if not u.startswith(("file:", "data:"))]
    checks.expect(not foreign, "the page asked for %s" % foreign)
    # Without script every row shows, and the filter, which needs it, not.
    browser.page("Emulation.setScriptExecutionDisabled", {"value": True})
    browser.open(url)
    shown = browser.evaluate("""[document.getElementById('filter-box').offsetParent === null,
        Array.from(document.querySelectorAll('#bitmaps tbody tr'))
          .filter(r => r.offsetParent !== null).length]""")
    decoded = browser.evaluate("""Promise.all(Array.from(
          document.querySelectorAll('#bitmaps td.picture > noscript > img'), i => i.decode()))
        .then(() => Array.from(document.querySelectorAll('#bitmaps td.picture img'),
          i => [+i.closest('tr').dataset.id, i.naturalWidth, i.naturalHeight]))""")
    browser.page("Emulation.setScriptExecutionDisabled", {"value": False})
    checks.expect(shown == [True, len(rows)],
                  "without script: filter hidden, rows shown: %s, not %s" % (shown, [True, len(rows)]))
    want = sorted([b[0], *thumb_size(b[2], b[3])] for b in pictured)
    checks.expect(sorted(decoded) == want,
                  "without script the pictures are %s, not %s" % (sorted(decoded), want))


# A page taller than many views: pictures are made only near the view, a
# filtered row's picture as it shows, and every one once scrolled to.
MANY, MANY_SIDE = 200, 160


def check_lazy(checks, zeb, work):
    folder = os.path.join(work, "many")
    os.makedirs(folder)
    for number in range(1, MANY + 1):
        name = "zeb_5_4_%d_%d_0_0_0.gray" % (MANY_SIDE, number)
        with open(os.path.join(folder, name), "wb") as file:
            file.write(bytes([number]) * (4 * MANY_SIDE))
    Zeb(zeb, work, "many").run("sheet", "--out", "many.html")
    with chromium_page.Chromium(1200, 600) as browser:
        browser.open("file://" + os.path.join(work, "many.html"))
        # The first pictures come with the observer's first report, a frame
        # or more after the load.
        made = browser.evaluate("""new Promise(done => {
          const count = () => document.querySelectorAll('#bitmaps td.picture > img').length;
          let frames = 0;
          (function look() {
            if (count() === 0 && ++frames < 600) return requestAnimationFrame(look);
            requestAnimationFrame(() => requestAnimationFrame(() => done(count())));
          })();
        })""")
        checks.expect(0 < made < MANY // 2, "%d of %d pictures made at first" % (made, MANY))
        last = browser.evaluate("""new Promise(done => {
          const f = document.getElementById('filter');
          f.value = '%d'; f.dispatchEvent(new Event('input'));
          let frames = 0;
          (function look() {
            const i = document.querySelector('#bitmap-%d td.picture > img');
            if (i === null && ++frames < 600) return requestAnimationFrame(look);
            if (i === null) return done(null);
            i.decode().then(() => {
              const r = i.getBoundingClientRect();
              done([i.naturalWidth, i.naturalHeight, r.left, r.top]);
            });
          })();
        })""" % (MANY, MANY))
        if checks.expect(last is not None and last[:2] == [4, MANY_SIDE],
                         "the filtered row's picture: %s" % last):
            shown = browser.pixel(int(last[2]) + 2, int(last[3]) + MANY_SIDE // 2)
            checks.expect(all(abs(v - MANY) <= 2 for v in shown),
                          "the filtered row's picture shows %s, not %d" % (shown, MANY))
        browser.evaluate("""(() => { const f = document.getElementById('filter');
            f.value = ''; f.dispatchEvent(new Event('input')); })()""")
        checks.expect(browser.show_all_pictures() == 0, "pictures still wait after a scroll")
        sizes = browser.evaluate("""Promise.all(Array.from(
              document.querySelectorAll('#bitmaps td.picture > img'), i => i.decode()))
            .then(() => Array.from(document.querySelectorAll('#bitmaps td.picture > img'),
              i => [i.naturalWidth, i.naturalHeight]))""")
        checks.expect(sizes == [[4, MANY_SIDE]] * MANY,
                      "%d pictures after a scroll, sizes %s" % (len(sizes), sizes[:3]))
        checks.expect(not browser.errors(), "the page told errors: %s" % browser.errors())


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    work, zeb, peer = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    emulator = sys.argv[4:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    emulated = bool(emulator)
    tested = emulator + [zeb]
    checks = Checks()
    make_store(Zeb(tested, work, "store"), [] if emulated else HOSTILE, not emulated)
    Zeb(tested, work, "store").run("sheet", "--out", "page.html")
    Zeb(tested, work, "store").run("sheet", "--out", "page-sensitive.html", "--show-sensitive")
    page = open(os.path.join(work, "page.html"), encoding="utf-8").read()
    check_policy(checks, page)
    with chromium_page.Chromium() as browser:
        check_page(checks, browser, "file://" + os.path.join(work, "page.html"), emulated, False)
        check_page(checks, browser, "file://" + os.path.join(work, "page-sensitive.html"),
                   emulated, True)
    check_lazy(checks, tested, work)
    if peer:
        # One store, written by the Linux build, paged by both.
        linux = Zeb([os.path.abspath(peer)], work, "portable")
        make_store(linux, PORTABLE, False)
        linux.run("sheet", "--out", "linux.html")
        Zeb(tested, work, "portable").run("sheet", "--out", "windows.html")
        pages = [open(os.path.join(work, n), "rb").read() for n in ("linux.html", "windows.html")]
        checks.expect(pages[0] == pages[1], "the builds' pages of one store differ")
    else:
        print("no second build to compare the page with (the Windows leg has one)")
    for failure in checks.failures:
        print(failure)
    if checks.failures:
        return 1
    print("the page showed every bitmap right")
    return 0


if __name__ == "__main__":
    sys.exit(main())
