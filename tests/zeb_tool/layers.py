#!/usr/bin/env python3
"""Checks that the zeb tool's folders are layers: a file includes the tool's
headers only from its own folder or from folders below it, so that no
include runs up and no two folders include each other.

Usage: layers.py SRC   (the tool's src folder)
"""

import os
import re
import sys

# Bottom to top; the files at the top of src/ (main, the command list) are
# above them all.
LAYERS = ["base", "platform", "names", "cli", "output", "store", "pictures", "commands", ""]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(relative):
    folder = os.path.dirname(relative)
    return LAYERS.index(folder) if folder in LAYERS else None


def main():
    source = sys.argv[1]
    problems = []
    for root, _, names in os.walk(source):
        for name in sorted(names):
            path = os.path.join(root, name)
            relative = os.path.relpath(path, source).replace(os.sep, "/")
            own = layer_of(relative)
            if own is None:
                problems.append(f"{relative}: in no layer ({', '.join(LAYERS[:-1])}, or the top)")
                continue
            with open(path, encoding="utf-8") as file:
                text = file.read()
            for header in INCLUDE.findall(text):
                if not os.path.exists(os.path.join(source, header)):
                    continue  # not the tool's: the library's, a system's
                theirs = layer_of(header)
                if theirs is None or theirs > own:
                    problems.append(f"{relative} includes {header}, which is above it")
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
