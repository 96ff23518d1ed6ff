#!/usr/bin/env python3
"""The table runner itself: it refuses what it does not understand, and each
of its checks can fail.

Usage: run_cases_test.py RUN_CASES WORK

Each case is a tiny table run against a POSIX program in place of zeb
(echo, true, sh), with the exit status and the error words it must give.
"""
import os
import shutil
import subprocess
import sys
import unittest

RUN_CASES = None
WORK = None

# (what it shows, program, table, exit status, words the runner must print)
CASES = [
    ("a misspelt key fails its row", "/bin/true",
     '[[case]]\nargs = []\nstdout_matchs = ["never printed"]\n', 1,
     ["unknown key stdout_matchs"]),
    ("the same key spelt right is a check that fails", "/bin/true",
     '[[case]]\nargs = []\nstdout_matches = ["never printed"]\n', 1,
     ["stdout does not match 'never printed'"]),
    ("several unknown keys are all named", "/bin/true",
     '[[case]]\nargs = []\nstatuss = 1\nstdErr = ""\n', 1,
     ["unknown keys statuss, stdErr"]),
    ("a section it does not know fails the table", "/bin/true",
     '[setup]\nfolders = ["a"]\n\n[[case]]\nargs = []\n', 1,
     ["unknown section [setup]"]),
    ("a table without rows is refused", "/bin/true", 'title = "none"\n', 1,
     ["unknown section [title]", "no [[case]] rows"]),
    ("args that are not words are refused", "/bin/true",
     '[[case]]\nargs = "new 1"\n', 1, ["row 1: args must be a list of words"]),
    ("a row that holds passes", "/bin/echo",
     '[[case]]\nargs = ["hello"]\nstdout = "hello\\n"\n', 0, []),
    ("a FIFO's reader keeps what came through it", "/bin/sh",
     '[[case]]\nargs = ["-c", "printf abc > f"]\nfifo_readers = { "f" = "got" }\n'
     'sizes = { "got" = 3 }\n', 0, []),
    ("a FIFO that no one opens still ends its reader", "/bin/sh",
     '[[case]]\nargs = ["-c", "exit 0"]\nfifo_readers = { "f" = "got" }\n'
     'sizes = { "got" = 0 }\n', 0, []),
    ("a file size limit can kill the program at the write past it", "/bin/sh",
     '[[case]]\nargs = ["-c", "exec head -c 5000 /dev/zero > big"]\n'
     'file_size_limit = 1000\nfile_size_limit_kills = true\nstatus = -25\n'
     'sizes = { "big" = 1000 }\n', 0, []),
    ("a kill without a limit is refused", "/bin/true",
     '[[case]]\nargs = []\nfile_size_limit_kills = true\n', 1,
     ["row 1: file_size_limit_kills without a file_size_limit"]),
    ("a file left beside another fails a folder's listing", "/bin/sh",
     '[[case]]\nargs = ["-c", "mkdir d && touch d/a d/.tmp"]\n'
     'names_after = { "d" = ["a"] }\n', 1,
     ["d holds ['.tmp', 'a'], expected ['a']"]),
    ("a folder holding what the row names passes", "/bin/sh",
     '[[case]]\nargs = ["-c", "mkdir d && touch d/a && mkdir d/b"]\n'
     'names_after = { "d" = ["b", "a"] }\n', 0, []),
    ("a file size limit makes a longer write fail", "/bin/sh",
     '[[case]]\nargs = ["-c", "head -c 5000 /dev/zero > big"]\n'
     'file_size_limit = 1000\nstatus = 1\nsizes = { "big" = 1000 }\n', 0, []),
    # The tool's surroundings and the checks of files (row_extras.py).
    ("standard output closed makes a write to it fail", "/bin/sh",
     '[[case]]\nargs = ["-c", "echo lost || echo failed >&2"]\nstdout_to = "closed"\n'
     'stderr_matches = ["failed"]\n', 0, []),
    ("a place for standard output it does not know is refused", "/bin/true",
     '[[case]]\nargs = []\nstdout_to = "{each}"\neach = ["closed", "shut"]\n', 1,
     ["row 1: stdout_to must be one of closed, full"]),
    ("the environment reaches the program", "/bin/sh",
     '[[case]]\nargs = ["-c", "echo $ZEB_ROW"]\nenv = { ZEB_ROW = "seen" }\nstdout = "seen\\n"\n',
     0, []),
    ("a file's contents are checked exactly", "/bin/sh",
     '[[case]]\nargs = ["-c", "printf abc > f"]\ncontents = { "f" = "ab" }\n', 1,
     ["f holds 'abc', expected 'ab'"]),
    ("a file's text is matched", "/bin/sh",
     '[[case]]\nargs = ["-c", "printf abc > f"]\nfile_matches = { "f" = ["^b"] }\n', 1,
     ["f does not match '^b'"]),
    ("bytes in hex and a FIFO are made before the run", "/bin/sh",
     '[[case]]\nargs = ["-c", "test -p p && od -An -tx1 h"]\nfifos = ["p"]\n'
     'hex_files = { "h" = "00ff" }\nstdout = " 00 ff\\n"\n', 0, []),
    ("each table's words are put in", "/bin/echo",
     '[[case]]\nargs = ["{each.a}"]\neach = [{ a = "x", b = "y" }]\nstdout = "{each.b}\\n"\n',
     1, ["expected stdout:\ny"]),
    ("a reader after the run sees what the program left, and its output is checked",
     "/bin/sh", '[[case]]\nargs = ["-c", "printf abc > f"]\n'
     'after = [{ run = "cat f", stdout = "abd" }]\n', 1,
     ["after the run, 'cat f' printed 'abc', expected 'abd'"]),
    ("a reader that fails fails the row", "/bin/true",
     '[[case]]\nargs = []\nafter = [{ run = "exit 3" }]\n', 1, ["'exit 3': status 3"]),
    ("a reader with a key it does not know is refused", "/bin/true",
     '[[case]]\nargs = []\nafter = [{ run = "true", stdout_match = ["x"] }]\n', 1,
     ["row 1: each step after the run is a table of run, stdout, stdout_matches"]),
    # The script writes until the program's end of the pipe is gone, so it can
    # only finish after the program has ended.
    ("an alongside script left to end finishes before the checks", "/bin/true",
     '[[case]]\nargs = []\nalongside = "trap \x27\x27 PIPE; while echo y 2>/dev/null; do :; done; '
     'printf x > late"\nalongside_ends = true\n'
     'contents = { "late" = "x" }\n', 0, []),
    ("a folder the program may not list", "/bin/ls",
     '[[case]]\nargs = ["d"]\nfolders = ["d"]\nunreadable = ["d"]\nstatus = 2\n', 0, []),
]


class RunCasesTest(unittest.TestCase):
    def test_cases(self):
        for number, (shown, program, text, status, words) in enumerate(CASES):
            with self.subTest(shown):
                folder = os.path.join(WORK, str(number))
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                table = os.path.join(folder, "table.toml")
                with open(table, "w") as file:
                    file.write(text)
                done = subprocess.run(
                    [sys.executable, RUN_CASES, table, program,
                     os.path.join(folder, "work"), "0"],
                    capture_output=True, text=True, timeout=300)
                self.assertEqual(done.returncode, status, done.stderr)
                for word in words:
                    self.assertIn(word, done.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    RUN_CASES, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1])
