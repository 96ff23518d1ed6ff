#!/usr/bin/env python3
"""Checks that the libraries (tarnix/) are built from nothing of the host's
side (host/): no include line of a file under tarnix/ names a header that
only host/ has, and no CMake file under tarnix/ names a path under host/.

Usage: library_includes.py ROOT   (the repository)
"""

import os
import re
import sys

from problems import finish

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]', re.MULTILINE)
HOST_PATH = re.compile(r"(^|[/}\s\"'])host/", re.MULTILINE)
SOURCES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".in")


def files_under(folder):
    for root, dirs, names in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(names):
            yield os.path.join(root, name)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: library_includes.py ROOT")
    root = sys.argv[1]
    libraries = os.path.join(root, "tarnix")
    host = os.path.join(root, "host")
    if not os.path.isdir(libraries) or not os.path.isdir(host):
        sys.exit(f"{root}: no tarnix/ and host/ folders here")
    host_headers = [os.path.relpath(p, host).replace(os.sep, "/") for p in files_under(host)]
    own_headers = [
        os.path.relpath(p, root).replace(os.sep, "/")
        for top in ("tarnix", "iface") for p in files_under(os.path.join(root, top))]
    problems = []
    for path in files_under(libraries):
        relative = os.path.relpath(path, root).replace(os.sep, "/")
        name = os.path.basename(path)
        with open(path, encoding="utf-8", errors="replace") as file:
            text = file.read()
        if name == "CMakeLists.txt" or name.endswith(".cmake"):
            for line_number, line in enumerate(text.splitlines(), 1):
                if HOST_PATH.search(line.split("#", 1)[0]):
                    problems.append(f"{relative}:{line_number}: names a path under host/")
            continue
        if not name.endswith(SOURCES):
            continue
        here = os.path.dirname(path)
        for match in INCLUDE.finditer(text):
            header = match.group(1)
            line_number = text.count("\n", 0, match.start()) + 1
            beside = os.path.realpath(os.path.join(here, header))
            if beside.startswith(os.path.realpath(host) + os.sep):
                problems.append(f"{relative}:{line_number}: includes {header}, which is under host/")
                continue
            if os.path.exists(beside):
                continue  # the library's own, by its relative path
            from_host = [h for h in host_headers if h == header or h.endswith("/" + header)]
            if from_host and not any(h.endswith("/" + header) for h in own_headers):
                found = ", ".join("host/" + h for h in from_host)
                problems.append(f"{relative}:{line_number}: includes {header}, which is host/'s ({found})")
    finish(problems)


if __name__ == "__main__":
    main()
