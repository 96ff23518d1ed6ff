#!/usr/bin/env python3
"""How long headless chromium takes to open a page of zeb sheet: the page's
own navigation timing (from the start of the navigation to the end of its
DOMContentLoaded and of its load event), min/median/max of RUNS
loads, each in a fresh browser.

Usage: sheet_open_time.py PAGE RUNS
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "zeb_tool"))
import chromium_page  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    loads, ready = [], []
    for _ in range(runs):
        with chromium_page.Chromium(1200, 900) as browser:
            browser.open("file://" + page)
            load, parsed, images = browser.evaluate("""(() => {
                const n = performance.getEntriesByType('navigation')[0];
                return [n.loadEventEnd, n.domContentLoadedEventEnd, document.images.length];
              })()""")
            if browser.errors():
                sys.exit("the page told errors: %s" % browser.errors()[:3])
        loads.append(load)
        ready.append(parsed)

    def spread(values):
        return "%.0f/%.0f/%.0f" % (min(values), statistics.median(values), max(values))
    print("chromium opens the page of %d pictures: DOMContentLoaded after %s ms, "
          "load after %s ms (min/median/max of %d)"
          % (images, spread(ready), spread(loads), runs))


if __name__ == "__main__":
    main()
