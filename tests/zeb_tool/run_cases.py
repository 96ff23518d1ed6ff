#!/usr/bin/env python3
"""Runs a table of zeb command lines against the tool and checks each row.

Usage: run_cases.py TABLE ZEB WORK VERSION [EMULATOR...]

TABLE is a TOML file of [[case]] rows, run in order in the folder WORK
(emptied first), so that a row sees what the rows before it left. A row:

  args            the command line after "zeb" (a list of words)
  each            optional list of words: the row runs once for each, with
                  {each} in its other fields (and in the names of their
                  tables) replaced by the word; or a list of tables of
                  words, {each.NAME} replaced by the word NAME
  stdin           text for standard input (none: standard input is empty)
  stdin_file      a file of WORK for standard input instead
  alongside       a shell script run in WORK at the same time as the tool,
                  its output piped to the tool's standard input
  stdout_file     a file of WORK that standard output goes to, as it is
  status          the exit status (default 0)
  stdout, stderr  the exact text expected
  stdout_matches, stderr_matches, stderr_not_matches
                  lists of regular expressions (Python's, searched, "." also
                  a line end, a "$" at the end of one the end of the text)
  stdout_json     the objects standard output must hold, one JSON object a
                  line, read by Python's own parser (json_lines.py)
  json_any_order  true: those objects in any order
  stdout_same_as  the args of an earlier row whose standard output this
                  row's must equal
  files           files to make before the run: a table of path (in WORK)
                  to text
  pattern_files   files to make before the run: a table of path to
                  {rounds = N, header = "TEXT"}: the text, then the bytes 0,
                  1, ..., 255 N times over (every byte value, 0x0A, 0x0D and
                  0x1A among them, which a text-mode stream would change)
  terminal        true: standard output is a terminal of its own (util-
                  linux's script makes it), which standard error shares
  native_only     why the row cannot run under an emulator (Wine), where it
                  is skipped; a terminal row needs it
  emulated_only   why the row runs under an emulator (the Windows build)
                  only
  absent          files that must not exist after the row ran
  folders         folders to make before the run
  remove          files and folders to remove before the run
  links           symbolic links to make before the run: path to target
  hard_links      second names of files to make before the run: path to
                  the file
  sparse_files    files of holes to make before the run: path to size
  hex_named_files empty files to make before the run, of names of any bytes:
                  a table of folder to the names, each in hex
  unchanged       folders whose files (names, sizes, contents) the row
                  must leave as they were
  tree            a table of folder to the listing it must hold after the
                  row: a line "NAME SIZE SHA256" a file, sorted, the store's
                  lock file left out; "no store" for a folder not there
  sizes           a table of file to the bytes it must hold after the row
  same            pairs of files that must be equal after the row
  links_after     symbolic links that must be there after the row: path to
                  target
  folders_after   folders that must be there after the row
  names_after     a table of folder to the names it must hold after the
                  row, files and folders, in any order (a file the row
                  left behind shows here)
  file_starts     a table of file to the text it must begin with
  gone_from_stdout
                  a regular expression whose first group is a path that
                  standard output names and that must not exist (a native
                  path: native rows only)
  fifo_readers    FIFOs to make before the run, each with a reader that
                  copies what comes through it to a file: FIFO path to file;
                  the row's checks come once each reader has its end, and
                  the FIFO is removed
  file_size_limit the tool runs with no file of it allowed to grow past
                  this many bytes (RLIMIT_FSIZE, its signal ignored, so a
                  write past it fails as on a full disk); a coverage build's
                  complaints that its counters cannot be written are left
                  out of standard error
  file_size_limit_kills
                  true: that limit's signal (SIGXFSZ) is left to end the
                  tool, a kill in the middle of a write (no core file); the
                  status is then minus the signal's number, -25

The tool's surroundings beyond files, and checks of what a row left in
files (row_extras.py):

  after           programs that are not the tool, run in WORK once it has
                  ended and before the checks, in order, each a table:
                  run (a shell command that must exit 0), stdout (the
                  exact text it prints), stdout_matches (as the row's)
  alongside_ends  true: the alongside script is left to end, after the
                  tool, before the row's checks (otherwise it is ended)
  stdout_to       "closed": the tool starts with standard output closed;
                  "full": on /dev/full, a device that takes no data (the
                  row is skipped where /dev/full is not that device, and
                  under an emulator: Wine reports a write to it as done).
                  The shell sets it up, with no pipe between; under Wine
                  the tool is started by the emulator's own wine64 with its
                  settings, since wine-run passes output through files
  env             environment variables for the tool: name to value
  fifos           FIFOs to make before the run (for an alongside script
                  that opens one at a known point of the run)
  hex_files       files to make before the run: path to the bytes in hex
  unreadable      folders that the tool may not list during the run (mode
                  000, given back after); the row is skipped where this
                  user lists them anyway (root, or no permissions)
  contents        a table of file to the exact text it must hold after the
                  row (Windows line ends count as "\\n")
  file_matches    a table of file to regular expressions its text must
                  match after the row (searched as stdout_matches)
  devices_after   character devices that must still be there after the row

A key or a section that the runner does not know fails the row or the
table: a misspelt check would otherwise be no check at all.

{version} in any text is VERSION, {work} the path of WORK, {zeb} the
tool's command line for a shell (under an emulator, the emulator first),
{tests} the folder of the tables, {python} this Python. Windows line ends
count as "\\n".
"""

import hashlib
import json
import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import tomllib

import json_lines
import row_extras

KEYS = {
    "args", "each", "stdin", "stdin_file", "alongside", "stdout_file", "status",
    "stdout", "stderr", "stdout_matches", "stderr_matches",
    "stderr_not_matches", "stdout_json", "json_any_order", "stdout_same_as",
    "files", "pattern_files", "terminal", "native_only", "emulated_only",
    "absent", "folders", "remove", "links", "hard_links", "sparse_files",
    "hex_named_files", "unchanged", "tree", "sizes", "same", "links_after",
    "folders_after", "names_after", "file_starts", "gone_from_stdout", "fifo_readers",
    "file_size_limit", "file_size_limit_kills",
}
KEYS |= row_extras.KEYS
SECTIONS = {"case"}


def table_problems(table):
    """What the runner does not understand in a table: a list of texts."""
    problems = [f"unknown section [{name}]" for name in sorted(set(table) - SECTIONS)]
    cases = table.get("case")
    if not isinstance(cases, list) or not cases:
        return problems + ["no [[case]] rows"]
    for number, case in enumerate(cases, 1):
        if case.get("file_size_limit_kills") and "file_size_limit" not in case:
            problems.append(f"row {number}: file_size_limit_kills without a file_size_limit")
        unknown = sorted(set(case) - KEYS)
        if unknown:
            problems.append(f"row {number} (zeb {' '.join(map(str, case.get('args', [])))}): "
                            f"unknown key{'s' if len(unknown) > 1 else ''} "
                            + ", ".join(unknown))
        if not isinstance(case.get("args"), list) or \
                not all(isinstance(word, str) for word in case["args"]):
            problems.append(f"row {number}: args must be a list of words")
        problems.extend(row_extras.problems(number, case))
    return problems


def substitute(value, words):
    if isinstance(value, str):
        for key, word in words.items():
            value = value.replace("{" + key + "}", word)
        return value
    if isinstance(value, list):
        return [substitute(item, words) for item in value]
    if isinstance(value, dict):
        return {substitute(key, words): substitute(item, words)
                for key, item in value.items()}
    return value


def copy_until_end(reading, copy):
    with open(copy, "wb") as file:
        while True:
            data = os.read(reading, 65536)
            if not data:
                break
            file.write(data)
    os.close(reading)


def read_or_none(path):
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as file:
        return file.read()


def tree(folder):
    if not os.path.isdir(folder):
        return "no store"
    lines = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder).replace(os.sep, "/")
            if relative == ".zeb-lock":
                continue
            with open(path, "rb") as file:
                data = file.read()
            lines.append(f"{relative} {len(data)} {hashlib.sha256(data).hexdigest()}\n")
    return "".join(sorted(lines))


def search(pattern, text):
    # CMake's MATCHES, which the tables were first written for: "." takes a
    # line end too, and a final "$" is the end of the text.
    if pattern.endswith("$") and not pattern.endswith("\\$"):
        pattern = pattern[:-1] + r"\Z"
    return re.search(pattern, text, re.DOTALL) is not None


class Runner:
    def __init__(self, zeb, work, emulator):
        self.zeb = zeb
        self.work = work
        self.emulator = emulator
        self.outputs = {}
        self.failures = []
        self.case = {}

    def run(self, args, stdin, terminal, stdout_file=None, alongside=None,
            file_size_limit=None, kills=False):
        command = row_extras.command(self.case, self.emulator + [self.zeb] + args,
                                     self.emulator)
        env = row_extras.environment(self.case)
        limit = None
        if file_size_limit is not None:
            def limit():
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL if kills else signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
                resource.setrlimit(resource.RLIMIT_FSIZE,
                                   (file_size_limit, file_size_limit))
        if terminal:
            line = " ".join(shlex.quote(word) for word in command)
            command = ["script", "-qec", line, "/dev/null"]
        if alongside is not None:
            # The time limit only ends a run whose script never got its turn.
            script = subprocess.Popen(["sh", "-c", alongside], cwd=self.work,
                                      stdout=subprocess.PIPE)
            try:
                done = subprocess.run(command, cwd=self.work, stdin=script.stdout,
                                      capture_output=True, timeout=120, env=env)
            finally:
                script.stdout.close()
                row_extras.let_end(self.case, script)
                script.kill()
                script.wait()
        else:
            done = subprocess.run(command, cwd=self.work, input=stdin,
                                  capture_output=True, timeout=300,
                                  preexec_fn=limit, env=env)
        self.raw_stdout = done.stdout
        if stdout_file is not None:
            with open(os.path.join(self.work, stdout_file), "wb") as file:
                file.write(done.stdout)
            out = ""
        else:
            out = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        err = done.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
        if file_size_limit is not None:
            # A coverage build's counters cannot be written past the limit
            # either; its complaints are not the tool's words.
            err = re.sub(r"(?m)^libgcov profiling error:.*\n", "", err)
        return done.returncode, out, err

    def start_fifo_readers(self, fifos):
        # Each FIFO is opened here for reading and then for writing (neither
        # waits, the other end being open), and a thread copies what comes
        # through. Our own writer keeps the reader from its end until the
        # tool has run, whether or not the tool ever opens the FIFO.
        readers = []
        for name, copy in fifos.items():
            path = os.path.join(self.work, name)
            os.mkfifo(path)
            reading = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            os.set_blocking(reading, True)
            writing = os.open(path, os.O_WRONLY)
            thread = threading.Thread(target=copy_until_end,
                                      args=(reading, os.path.join(self.work, copy)))
            thread.start()
            readers.append((path, writing, thread))
        return readers

    def end_fifo_readers(self, readers):
        for path, writing, thread in readers:
            os.close(writing)
            thread.join()
            os.remove(path)

    def check(self, case):
        args = case["args"]
        shown = "zeb " + " ".join(args)
        if case.get("terminal") and "native_only" not in case:
            self.failures.append(f"{shown}: a terminal row must say why it is native only")
            return
        if "native_only" in case and self.emulator:
            print(f"skipped {shown}: {case['native_only']}")
            return
        if "emulated_only" in case and not self.emulator:
            print(f"skipped {shown}: {case['emulated_only']}")
            return
        reason = row_extras.skip_reason(case, self.emulator)
        if reason is not None:
            print(f"skipped {shown}: {reason}")
            return
        self.case = case
        for name in case.get("remove", []):
            path = os.path.join(self.work, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
        for name in case.get("folders", []):
            os.makedirs(os.path.join(self.work, name), exist_ok=True)
        for name, target in case.get("links", {}).items():
            os.symlink(target, os.path.join(self.work, name))
        for name, target in case.get("hard_links", {}).items():
            os.link(os.path.join(self.work, target), os.path.join(self.work, name))
        for folder, names in case.get("hex_named_files", {}).items():
            for name in names:
                json_lines.touch(os.path.join(self.work, folder), name)
        for name, size in case.get("sparse_files", {}).items():
            with open(os.path.join(self.work, name), "wb") as file:
                file.truncate(size)
        for name, text in case.get("files", {}).items():
            path = os.path.join(self.work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as file:
                file.write(text.encode())
        for name, pattern in case.get("pattern_files", {}).items():
            with open(os.path.join(self.work, name), "wb") as file:
                file.write(pattern.get("header", "").encode() +
                           bytes(range(256)) * pattern["rounds"])
        before = {name: tree(os.path.join(self.work, name)) for name in case.get("unchanged", [])}
        stdin = case.get("stdin", "").encode()
        if "stdin_file" in case:
            with open(os.path.join(self.work, case["stdin_file"]), "rb") as file:
                stdin = file.read()
        locked, reason = row_extras.prepare(case, self.work)
        if reason is not None:
            print(f"skipped {shown}: {reason}")
            return
        readers = self.start_fifo_readers(case.get("fifo_readers", {}))
        try:
            status, out, err = self.run(args, stdin, case.get("terminal", False),
                                        case.get("stdout_file"), case.get("alongside"),
                                        case.get("file_size_limit"),
                                        case.get("file_size_limit_kills", False))
        finally:
            self.end_fifo_readers(readers)
            row_extras.undo(locked)
        self.outputs[tuple(args)] = out
        problems = row_extras.run_after(case, self.work, search)
        if status != case.get("status", 0):
            problems.append(f"expected status {case.get('status', 0)}")
        if "stdout" in case and out != case["stdout"]:
            problems.append("expected stdout:\n" + case["stdout"])
        if "stderr" in case and err != case["stderr"]:
            problems.append("expected stderr:\n" + case["stderr"])
        for pattern in case.get("stdout_matches", []):
            if not search(pattern, out):
                problems.append(f"stdout does not match {pattern!r}")
        for pattern in case.get("stderr_matches", []):
            if not search(pattern, err):
                problems.append(f"stderr does not match {pattern!r}")
        for pattern in case.get("stderr_not_matches", []):
            if search(pattern, err):
                problems.append(f"stderr matches {pattern!r}")
        if "stdout_json" in case:
            try:
                records = json_lines.records_of(self.raw_stdout)
                expected = list(case["stdout_json"])
                if case.get("json_any_order"):
                    records.sort(key=json.dumps)
                    expected.sort(key=json.dumps)
                if records != expected:
                    problems.append("the JSON output is not as expected:\n" +
                                    "\n".join(json.dumps(r) for r in expected))
            except ValueError as error:
                problems.append(f"the output is not JSON lines: {error}")
        if "stdout_same_as" in case:
            other = tuple(case["stdout_same_as"])
            if other not in self.outputs:
                problems.append(f"no earlier row ran zeb {' '.join(other)}")
            elif self.outputs[other] != out:
                problems.append(f"stdout differs from that of zeb {' '.join(other)}:\n"
                                + self.outputs[other])
        for name, listing in before.items():
            after = tree(os.path.join(self.work, name))
            if after != listing:
                problems.append(f"{name} changed:\nbefore:\n{listing}\nafter:\n{after}")
        for name, listing in case.get("tree", {}).items():
            after = tree(os.path.join(self.work, name))
            if after != listing:
                problems.append(f"{name} holds:\n{after}\nexpected:\n{listing}")
        for name, size in case.get("sizes", {}).items():
            path = os.path.join(self.work, name)
            actual = os.path.getsize(path) if os.path.isfile(path) else None
            if actual != size:
                problems.append(f"{name} has {actual} bytes, expected {size}")
        for first, second in case.get("same", []):
            contents = [read_or_none(os.path.join(self.work, name)) for name in (first, second)]
            if contents[0] is None or contents[0] != contents[1]:
                problems.append(f"{first} and {second} differ")
        for name, target in case.get("links_after", {}).items():
            path = os.path.join(self.work, name)
            if not os.path.islink(path) or os.readlink(path) != target:
                problems.append(f"{name} is not a link to {target}")
        for name in case.get("folders_after", []):
            if not os.path.isdir(os.path.join(self.work, name)):
                problems.append(f"{name} is not a folder")
        for name, expected in case.get("names_after", {}).items():
            path = os.path.join(self.work, name)
            held = sorted(os.listdir(path)) if os.path.isdir(path) else None
            if held != sorted(expected):
                problems.append(f"{name} holds {held}, expected {sorted(expected)}")
        for name, text in case.get("file_starts", {}).items():
            data = read_or_none(os.path.join(self.work, name))
            if data is None or not data.startswith(text.encode()):
                problems.append(f"{name} does not begin with {text!r}")
        if "gone_from_stdout" in case:
            match = re.search(case["gone_from_stdout"], out, re.DOTALL)
            if match is None:
                problems.append(f"stdout does not match {case['gone_from_stdout']!r}")
            elif os.path.lexists(match.group(1)):
                problems.append(f"{match.group(1)} is still there")
        for name in case.get("absent", []):
            if os.path.lexists(os.path.join(self.work, name)):
                problems.append(f"{name} exists")
        problems.extend(row_extras.check(case, self.work, search))
        if problems:
            self.failures.append(f"{shown}\n" + "\n".join(problems) +
                                 f"\n--- status: {status}\n--- stdout:\n{out}\n--- stderr:\n{err}")


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    table, zeb, work, version = sys.argv[1:5]
    emulator = [word for word in sys.argv[5:] if word]
    with open(table, "rb") as file:
        loaded = tomllib.load(file)
    problems = table_problems(loaded)
    if problems:
        for problem in problems:
            print(f"FAILED: {table}: {problem}", file=sys.stderr)
        sys.exit(1)
    cases = loaded["case"]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    runner = Runner(zeb, work, emulator)
    for case in cases:
        for word in case.get("each", [None]):
            words = {"version": version, "work": work, **row_extras.words(zeb, emulator)}
            if isinstance(word, dict):
                words.update(row_extras.each_words(word))
            elif word is not None:
                words["each"] = word
            runner.check({key: substitute(value, words)
                          for key, value in case.items() if key != "each"})
    for failure in runner.failures:
        print("FAILED: " + failure, file=sys.stderr)
    sys.exit(1 if runner.failures else 0)


if __name__ == "__main__":
    main()
