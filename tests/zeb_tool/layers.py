#!/usr/bin/env python3
"""Checks that the zeb tool's folders are layers: a file includes the tool's
headers only from its own folder or from folders below it, so that no
include runs up and no two folders include each other.

Inside pictures/, each format's folder (png, tiff, netpbm) includes the
shared steps of common/ but never another format's folder.

Usage: layers.py SRC   (the tool's src folder)
"""

import os
import re
import sys

# Bottom to top; the files at the top of src/ (main, the command list) are
# above them all.
LAYERS = ["base", "platform", "names", "cli", "output", "store", "pictures", "commands", ""]
# The folders of pictures/: the shared steps and one folder a format.
PICTURE_FOLDERS = ["common", "png", "tiff", "netpbm"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(relative):
    """The layer of a file, by its first folder; None for a folder that is no
    layer, or a sub-folder that its layer does not know."""
    parts = relative.split("/")[:-1]
    folder = parts[0] if parts else ""
    if folder not in LAYERS:
        return None
    if folder == "pictures":
        if len(parts) != 2 or parts[1] not in PICTURE_FOLDERS:
            return None
    elif len(parts) > 1:
        return None
    return LAYERS.index(folder)


def picture_format_of(relative):
    """The format folder of a file under pictures/, or None (common/, or
    outside pictures/)."""
    parts = relative.split("/")
    if len(parts) == 3 and parts[0] == "pictures" and parts[1] != "common":
        return parts[1]
    return None


def main():
    source = sys.argv[1]
    problems = []
    for root, _, names in os.walk(source):
        for name in sorted(names):
            path = os.path.join(root, name)
            relative = os.path.relpath(path, source).replace(os.sep, "/")
            own = layer_of(relative)
            if own is None:
                problems.append(
                    f"{relative}: in no layer ({', '.join(LAYERS[:-1])}, or the top;"
                    f" in pictures/, one of {', '.join(PICTURE_FOLDERS)})")
                continue
            with open(path, encoding="utf-8") as file:
                text = file.read()
            for header in INCLUDE.findall(text):
                if not os.path.exists(os.path.join(source, header)):
                    continue  # not the tool's: the library's, a system's
                theirs = layer_of(header)
                if theirs is None or theirs > own:
                    problems.append(f"{relative} includes {header}, which is above it")
                elif picture_format_of(relative) not in (None, picture_format_of(header)) and \
                        picture_format_of(header) is not None:
                    problems.append(f"{relative} includes {header}, another format's")
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
