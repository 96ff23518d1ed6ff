#!/usr/bin/env python3
"""Counts one ctest run's results from its JUnit file.

    ctest_results.py JUNIT LEG FAILURES

Prints "PASSED FAILED SKIPPED". A test that GoogleTest skipped (ctest's
SKIP_REGULAR_EXPRESSION matched) or that is disabled counts as skipped; every
other test that did not pass counts as failed, a test that could not be run
among them. Writes each failed test's name, reason and output to FAILURES.
"""

import sys
import xml.etree.ElementTree as ElementTree


def skipped(case):
    mark = case.find("skipped")
    if case.get("status") == "disabled":
        return True
    return mark is not None and mark.get("message", "").startswith(
        ("SKIP_REGULAR_EXPRESSION_MATCHED", "SKIP_RETURN_CODE", "Disabled"))


def main():
    junit, leg, failures_path = sys.argv[1:4]
    passed = failed = skips = 0
    with open(failures_path, "w", encoding="utf-8") as failures:
        for case in ElementTree.parse(junit).getroot().iter("testcase"):
            if case.get("status") == "run":
                passed += 1
            elif skipped(case):
                skips += 1
            else:
                failed += 1
                mark = case.find("failure")
                if mark is None:
                    mark = case.find("skipped")
                reason = mark.get("message", "") if mark is not None else ""
                output = case.findtext("system-out") or ""
                failures.write(f"--- {leg}: {case.get('name')} "
                               f"({reason or case.get('status')}, "
                               f"{float(case.get('time', '0')):.2f} s)\n")
                failures.write(output.rstrip("\n") + "\n" if output.strip()
                               else "(no output)\n")
    print(passed, failed, skips)


if __name__ == "__main__":
    main()
