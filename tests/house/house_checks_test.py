#!/usr/bin/env python3
"""The house checks on small repositories made for each case: each check
passes on a sound tree and fails, naming the file or folder, on one fault.

Usage: house_checks_test.py WORK   (a scratch folder)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = None

# The sound tree: a library that includes its own header, a host tool with
# a header of its own, and a folder table that speaks for every folder.
SOUND = {
    "tarnix/lib/CMakeLists.txt": "add_library(lib src/lib.cc)\n",
    "tarnix/lib/include/lib/lib.h": "#pragma once\n",
    "tarnix/lib/src/lib.cc": '#include "lib/lib.h"\n#include <string>\n',
    "tarnix/other/src/other.cc": '#include "lib/lib.h"\n',
    "host/tool/src/base/errors.h": "#pragma once\n",
    "host/tool/src/main.cc": '#include "base/errors.h"\n#include "lib/lib.h"\n',
    "docs/architecture.md": (
        "# Architecture\n\n## Folders and concepts\n\n| Folder | What |\n|---|---|\n"
        "| `tarnix/lib/` | the library |\n| `tarnix/other/src/` | another |\n"
        "| `host/`, `docs/` | the tool; this |\n\nText after the table: `nowhere/`.\n"),
}

# check, what the case changes in the sound tree (None removes a file),
# the status it must end with, and a text its error output must hold.
CASES = [
    ("library_includes", {}, 0, ""),
    ("folder_table", {}, 0, ""),
    ("library_includes", {"tarnix/lib/src/lib.cc": '#include "lib/lib.h"\n#include "base/errors.h"\n'},
     1, "tarnix/lib/src/lib.cc:2: includes base/errors.h, which is host/'s (host/tool/src/base/errors.h)"),
    ("library_includes", {"tarnix/lib/src/lib.cc": '#include "../../../host/tool/src/base/errors.h"\n'},
     1, "tarnix/lib/src/lib.cc:1: includes ../../../host/tool/src/base/errors.h, which is under host/"),
    ("library_includes", {"tarnix/lib/src/lib.cc": "#include <base/errors.h>\n"},
     1, "tarnix/lib/src/lib.cc:1: includes base/errors.h"),
    ("library_includes",
     {"tarnix/lib/CMakeLists.txt": "target_include_directories(lib PRIVATE ${PROJECT_SOURCE_DIR}/host/tool/src)\n"},
     1, "tarnix/lib/CMakeLists.txt:1: names a path under host/"),
    # A header of the same name in the library is the library's own.
    ("library_includes",
     {"tarnix/lib/include/base/errors.h": "#pragma once\n",
      "tarnix/lib/src/lib.cc": '#include "base/errors.h"\n'}, 0, ""),
    ("folder_table", {"bench/bench.cc": ""}, 1, "bench/: no row"),
    # A split folder: tarnix/other/ is spoken for by its src/ alone.
    ("folder_table", {"tarnix/other/include/other.h": ""}, 1, "tarnix/other/include/: no row"),
    ("folder_table", {"tarnix/third/third.cc": ""}, 1, "tarnix/third/: no row"),
    ("folder_table", {"tarnix/lib/deep/deeper/x.cc": ""}, 0, ""),
    ("folder_table",
     {"docs/architecture.md": SOUND["docs/architecture.md"].replace("`tarnix/lib/`", "`tarnix/gone/`")},
     1, "names `tarnix/gone/`, which is not in the repository"),
]


def make_tree(root, changes):
    files = dict(SOUND)
    files.update(changes)
    for name, text in files.items():
        if text is None:
            continue
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)


def run_check(check, root):
    return subprocess.run([sys.executable, os.path.join(HERE, check + ".py"), root],
                          capture_output=True, text=True)


class HouseChecks(unittest.TestCase):
    def fresh(self):
        root = tempfile.mkdtemp(dir=WORK)
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        return root

    def test_cases(self):
        for number, (check, changes, status, message) in enumerate(CASES):
            with self.subTest(case=number, check=check):
                self.assertIn(check, ("library_includes", "folder_table"), "a check this test does not know")
                root = self.fresh()
                make_tree(root, changes)
                subprocess.run(["git", "init", "-q", root], check=True)
                subprocess.run(["git", "-C", root, "add", "-A"], check=True)
                result = run_check(check, root)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
                if status == 0:
                    self.assertEqual(result.stderr, "")

    def test_untracked_folders_are_not_the_repository(self):
        # A build folder that git ignores needs no row.
        root = self.fresh()
        make_tree(root, {".gitignore": "/build/\n", "build/out.o": ""})
        subprocess.run(["git", "init", "-q", root], check=True)
        subprocess.run(["git", "-C", root, "add", "-A"], check=True)
        result = run_check("folder_table", root)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_folder_table_skips_outside_a_git_checkout(self):
        root = self.fresh()
        make_tree(root, {})
        result = run_check("folder_table", root)
        self.assertEqual(result.returncode, 77, result.stderr)
        self.assertIn("no git checkout", result.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: house_checks_test.py WORK")
    WORK = sys.argv.pop(1)
    os.makedirs(WORK, exist_ok=True)
    unittest.main()
