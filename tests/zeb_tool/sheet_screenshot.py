#!/usr/bin/env python3
"""A screenshot of a page of zeb sheet, as headless chromium shows it.

Usage: sheet_screenshot.py PAGE OUT

Fails unless every picture of the page decoded and the page told no error;
then writes the PNG of the page's top to OUT. The test command makes one
of the README tour's page; scripts/sheet_screenshot.sh puts it in docs/.
"""
import os
import sys

import chromium_page

WIDTH, HEIGHT = 820, 600


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    with chromium_page.Chromium(WIDTH, HEIGHT) as browser:
        browser.open("file://" + page)
        if browser.show_all_pictures() != 0:
            sys.exit("the page's script did not make every picture")
        widths = browser.evaluate("""Promise.all(Array.from(document.images, i => i.decode()))
            .then(() => Array.from(document.images, i => i.naturalWidth))""")
        if not widths or 0 in widths:
            sys.exit("the page's pictures did not all decode: %s" % widths)
        if browser.errors():
            sys.exit("the page told errors: %s" % browser.errors())
        shot = browser.screenshot()
    width, height, _ = chromium_page.read_png(shot)
    if (width, height) != (WIDTH, HEIGHT):
        sys.exit("a screenshot of %dx%d, not %dx%d" % (width, height, WIDTH, HEIGHT))
    with open(out, "wb") as f:
        f.write(shot)
    print("%s: %d pictures, %d bytes" % (out, len(widths), len(shot)))


if __name__ == "__main__":
    main()
