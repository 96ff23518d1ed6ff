"""The keys of a table row that set up the tool's surroundings beyond files
(where its standard output goes, its environment, FIFOs, folders it may not
list, bytes in hex) and the checks of what a row left in files; run_cases.py
describes each.
"""

import os
import re
import shlex
import stat
import subprocess
import sys

KEYS = {"after", "alongside_ends", "stdout_to", "env", "fifos", "hex_files", "unreadable", "contents",
        "file_matches", "devices_after"}

AFTER_KEYS = {"run", "stdout", "stdout_matches"}

STDOUT_TO = {"closed": ">&-", "full": ">/dev/full"}


def problems(number, case):
    """What is wrong with a row's extra keys: a list of texts."""
    found = []
    for step in case.get("after", []):
        if not isinstance(step, dict) or "run" not in step or set(step) - AFTER_KEYS:
            found.append(f"row {number}: each step after the run is a table of run, "
                         + ", ".join(sorted(AFTER_KEYS - {"run"})))
            break
    if "stdout_to" in case:
        for word in case.get("each", ["{each}"]):
            words = each_words(word) if isinstance(word, dict) else {"each": str(word)}
            how = str(case["stdout_to"])
            for name, value in words.items():
                how = how.replace("{" + name + "}", value)
            if how not in STDOUT_TO:
                found.append(f"row {number}: stdout_to must be one of "
                             + ", ".join(sorted(STDOUT_TO)))
                break
    return found


def words(zeb, emulator):
    return {"zeb": " ".join(shlex.quote(word) for word in emulator + [zeb]),
            "tests": os.path.dirname(os.path.abspath(__file__)),
            "python": shlex.quote(sys.executable)}


def each_words(table):
    """The words of one table of a row's "each" list."""
    return {f"each.{name}": str(word) for name, word in table.items()}


def skip_reason(case, emulator):
    """Why the row cannot run here, or None."""
    if case.get("stdout_to") == "full":
        if emulator:
            return "under Wine writes to /dev/full succeed"
        if not os.path.exists("/dev/full") or not stat.S_ISCHR(os.stat("/dev/full").st_mode):
            return "/dev/full is not the device here"
    return None


def wine_start(emulator):
    """The shell lines that start a program as the emulator (wine-run) does,
    but with the output left as the shell set it up."""
    with open(emulator[0]) as file:
        lines = file.read().splitlines()
    settings = [line for line in lines if line.startswith("export ")]
    wine = [line for line in lines if re.match(r'^"[^"]*/wine64" "\$@"', line)]
    if len(wine) != 1:
        raise RuntimeError(f"{emulator[0]}: no single line that runs wine64")
    return "\n".join(settings) + "\nexec " + wine[0].split(' "$@"')[0]


def command(case, command, emulator):
    """The command line that runs the tool as the row says."""
    how = case.get("stdout_to")
    if how is None:
        return command
    if emulator:
        start = wine_start(emulator)
        command = command[len(emulator):]
    else:
        start = "exec"
    return ["sh", "-c", f'{start} "$@" {STDOUT_TO[how]}', "sh"] + command


def let_end(case, script):
    """Waits for an alongside script that the row lets end: it runs on after
    the tool, and what it leaves is checked."""
    if case.get("alongside_ends"):
        # Only a script that never ends meets this limit.
        script.wait(timeout=300)


def environment(case):
    if "env" not in case:
        return None
    return dict(os.environ, **{name: str(value) for name, value in case["env"].items()})


def prepare(case, work):
    """Makes what the row needs before the run; returns what to undo after,
    or a text saying why the row is skipped."""
    for name in case.get("fifos", []):
        os.mkfifo(os.path.join(work, name))
    for name, text in case.get("hex_files", {}).items():
        with open(os.path.join(work, name), "wb") as file:
            file.write(bytes.fromhex(text))
    locked = []
    for name in case.get("unreadable", []):
        path = os.path.join(work, name)
        os.chmod(path, 0)
        locked.append(path)
        try:
            os.listdir(path)
        except PermissionError:
            continue
        undo(locked)
        return None, ("this user lists folders without read permission (root, or a file "
                      "system without permissions)")
    return locked, None


def undo(locked):
    for path in locked:
        os.chmod(path, 0o700)


def text_of(path):
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as file:
        return file.read().decode("utf-8", "replace").replace("\r\n", "\n")


def run_after(case, work, search):
    """Runs the row's readers after the tool, in order: a list of problems."""
    found = []
    for step in case.get("after", []):
        done = subprocess.run(["sh", "-c", step["run"]], cwd=work, capture_output=True,
                              timeout=300)
        out = done.stdout.decode("utf-8", "replace")
        shown = f"after the run, {step['run']!r}"
        if done.returncode != 0:
            found.append(f"{shown}: status {done.returncode}\n{out}"
                         + done.stderr.decode("utf-8", "replace"))
        if "stdout" in step and out != step["stdout"]:
            found.append(f"{shown} printed {out!r}, expected {step['stdout']!r}")
        for pattern in step.get("stdout_matches", []):
            if not search(pattern, out):
                found.append(f"{shown}: its output does not match {pattern!r}:\n{out}")
    return found


def check(case, work, search):
    """The row's checks of files after the run: a list of problems."""
    found = []
    for name, expected in case.get("contents", {}).items():
        text = text_of(os.path.join(work, name))
        if text != expected:
            found.append(f"{name} holds {text!r}, expected {expected!r}")
    for name, patterns in case.get("file_matches", {}).items():
        text = text_of(os.path.join(work, name))
        for pattern in patterns:
            if text is None or not search(pattern, text):
                found.append(f"{name} does not match {pattern!r}; it holds {text!r}")
    for name in case.get("devices_after", []):
        if not os.path.exists(name) or not stat.S_ISCHR(os.stat(name).st_mode):
            found.append(f"{name} is no longer a character device")
    return found
