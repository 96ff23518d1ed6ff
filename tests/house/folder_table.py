#!/usr/bin/env python3
"""Checks that docs/architecture.md's folder table speaks for every folder
of the repository.

A folder is spoken for when a row names it or a folder that holds it, or
when the rows name folders inside it and every folder directly in it is
spoken for: a table that splits a folder must cover all of it. The
repository's own folder is split: every top-level folder needs a row. A
name in the table's first column that is no file or folder of the
repository fails too.

Usage: folder_table.py ROOT   (a git checkout of the repository)
"""

import glob
import os
import re
import subprocess
import sys

from problems import finish

HEADING = "## Folders and concepts"
CELL_PATH = re.compile(r"`([^`]+)`")
SKIP = 77  # ctest's skip status, set on the test


def table_paths(text):
    """The paths that the first column of the table names."""
    start = text.index(HEADING)
    paths = []
    in_table = False
    for line in text[start:].splitlines()[1:]:
        if line.startswith("|"):
            in_table = True
            cell = line.split("|")[1]
            paths.extend(CELL_PATH.findall(cell))
        elif in_table:
            break
    return paths


def tracked_folders(root):
    """Every folder that holds a tracked file, as a path without a
    trailing '/'."""
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True)
    folders = set()
    for name in listed.stdout.decode("utf-8", "replace").split("\0"):
        parts = name.split("/")[:-1]
        for depth in range(1, len(parts) + 1):
            folders.add("/".join(parts[:depth]))
    return folders


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: folder_table.py ROOT")
    root = sys.argv[1]
    if not os.path.isdir(os.path.join(root, ".git")) and not os.path.isfile(os.path.join(root, ".git")):
        print(f"{root} is no git checkout: its tracked folders are unknown", file=sys.stderr)
        sys.exit(SKIP)
    with open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8") as file:
        text = file.read()
    if HEADING not in text:
        sys.exit(f"docs/architecture.md: no '{HEADING}' section")
    folders = tracked_folders(root)
    problems = []
    named = set()
    for path in table_paths(text):
        if not glob.glob(os.path.join(root, path)):
            problems.append(f"docs/architecture.md names `{path}`, which is not in the repository")
        if path.endswith("/"):
            named.add(path.rstrip("/"))
        elif "*" not in path and path.rstrip("/") in folders:
            named.add(path)

    def children(folder):
        prefix = folder + "/" if folder else ""
        return sorted(f for f in folders if f.startswith(prefix) and "/" not in f[len(prefix):])

    def missing(folder):
        """The folders in or at `folder` that no row speaks for."""
        if folder in named:
            return []
        inside = [n for n in named if not folder or n.startswith(folder + "/")]
        if not inside:
            return [folder]
        return [m for child in children(folder) for m in missing(child)]

    for folder in missing(""):
        problems.append(f"{folder}/: no row of docs/architecture.md's folder table speaks for it")
    finish(problems)


if __name__ == "__main__":
    main()
