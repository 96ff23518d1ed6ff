#!/usr/bin/env python3
"""How long headless chromium takes to open a page of zeb sheet, beside the
same page with its pictures inline (each <img> out of its <noscript>, so
that the parser makes and decodes it, as the page once did) and without
its pictures (its <img> elements taken out), the three opened in turn,
each in a fresh browser: the page's own navigation timing,
from the start of the navigation to the end of its DOMContentLoaded and of
its load event, min/median/max of RUNS loads.

Usage: sheet_open_time.py PAGE RUNS
"""
import os
import re
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "zeb_tool"))
import chromium_page  # noqa: E402


def open_once(page):
    with chromium_page.Chromium(1200, 900) as browser:
        browser.open("file://" + page)
        timing = browser.evaluate("""(() => {
            const n = performance.getEntriesByType('navigation')[0];
            return [n.domContentLoadedEventEnd, n.loadEventEnd, document.images.length];
          })()""")
        if browser.errors():
            sys.exit("%s told errors: %s" % (page, browser.errors()[:3]))
    return timing


def spread(values):
    return "%.0f/%.0f/%.0f" % (min(values), statistics.median(values), max(values))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    with open(page, encoding="utf-8") as f:
        text = f.read()
    forms = []
    for form in (re.sub(r"<noscript>(<img [^>]*>)</noscript>", r"\1", text),
                 re.sub(r"<img [^>]*>", "", text)):
        with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False,
                                         dir=os.path.dirname(page)) as f:
            f.write(form)
            forms.append(f.name)
    inline_page, bare_page = forms
    sides = [page, inline_page, bare_page]
    figures = {side: [] for side in sides}
    try:
        for run in range(runs):
            for side in (sides if run % 2 == 0 else sides[::-1]):
                figures[side].append(open_once(side))
    finally:
        for form in forms:
            os.unlink(form)
    print("| chromium opens | pictures made | DOMContentLoaded ms min/median/max | load ms min/median/max |")
    print("| --- | ---: | ---: | ---: |")
    for name, side in (("the page", page),
                       ("the page, its pictures inline", inline_page),
                       ("the page without its pictures", bare_page)):
        loads = figures[side]
        print("| %s | %d | %s | %s |" % (name, loads[0][2], spread([l[0] for l in loads]),
                                          spread([l[1] for l in loads])))


if __name__ == "__main__":
    main()
