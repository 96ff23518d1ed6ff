#!/usr/bin/env python3
"""Reads the tool's man page beside its help, for the rows of man_page.toml.

Usage: man_page.py page PAGE HELP README
       man_page.py version PAGE VERSION
       man_page.py examples HELP

page: every command and option the help lists is in the page, each command
with a section of its own help; the page has the sections a reader looks
for, each with what belongs in it, taken from the help. examples: the
help's examples, run as written in the current folder. version: the lines
of --version after the first (the title's) are not in the page. Each prints what is
wrong and exits 1.
"""

import re
import subprocess
import sys


def section(page, name):
    """The text of the section NAME (up to the next .SH), or None."""
    found = re.search(r'\n\.SH "?' + re.escape(name) + r'"?\n(.*?)(?=\n\.SH |\Z)', page,
                      re.DOTALL)
    return found.group(1) if found else None


def page_problems(page, help_text, readme):
    problems = []
    if not re.search(r'\n\.TH ZEB "1"', page):
        problems.append("no title line for zeb(1)")
    commands = re.findall(r"\n  ([a-z]+)", help_text)
    if len(commands) < 10:
        problems.append(f"the help lists no commands:\n{help_text}")
    # man writes "\-" for "-".
    plain = page.replace("\\-", "-")
    for word in commands + ["--store DIR", "--quiet", "--version", "0 ras"]:
        if word not in plain:
            problems.append(f"the page lacks {word!r}")
    for name in commands:
        # A command that touches no store (name, parse) offers no --store.
        heading = f'.SS "zeb {name}"\n.nf\nUsage: zeb '
        if heading + f"[--store DIR] {name}" not in plain and heading + name not in plain:
            problems.append(f"the page has no section with the help of zeb {name}")
    sections = [re.sub(r'^"?([^"]*)"?$', r"\1", heading)
                for heading in re.findall(r"\n\.SH ([^\n]*)", plain)]
    for name, expected in [
            ("NAME", "zeb - keep raster bitmaps"),
            ("SYNOPSIS", ".B zeb\n\\fI\\,help "),
            ("COMMANDS", '.SS "zeb help"'),
            ("EXIT STATUS", ".B 0\ndone."),
            ("EXIT STATUS", ".B 2\nusage error; nothing was done."),
            ("ENVIRONMENT", "ZEB_LOCK_WAIT"),
            ("FILES", "DIR/.zeb-lock"),
            ("FILES", "DIR/zeb_*"),
            ("EXAMPLES", "$ zeb --store pics new 1 gray 640x480"),
            ("SEE ALSO", readme)]:
        if name not in sections:
            problems.append(f"no {name} section (it has: {sections})")
            continue
        if expected not in section(plain, name):
            problems.append(f"the {name} section lacks {expected!r}:\n{section(plain, name)}")
    # Each exit status of the help is in EXIT STATUS, and the help's usage
    # alternatives are in SYNOPSIS, not in DESCRIPTION.
    exit_status = section(plain, "EXIT STATUS") or ""
    for status, text in re.findall(r"\n  ([0-9])  ([^\n]*)", help_text):
        if f".B {status}\n{text}" not in exit_status:
            problems.append(f"EXIT STATUS lacks the help's {status}  {text!r}")
    description = section(plain, "DESCRIPTION") or ""
    for misplaced in ["zeb help [COMMAND]", "Exit status:"]:
        if misplaced in description:
            problems.append(f"DESCRIPTION holds {misplaced!r}")
    return problems


def version_problems(page, version_text):
    rest = version_text.split("\n", 1)[1].strip() if "\n" in version_text else ""
    if not rest:
        return [f"--version printed one line only, {version_text!r}"]
    if "\n" + rest in page.replace("\\-", "-"):
        return [f"the man page holds --version's line {rest!r}"]
    return []


def example_problems(help_text):
    examples = re.findall(r"\n    \$ ([^\n]*)", help_text)
    if not examples:
        return ["the help has no examples"]
    problems = []
    for example in examples:
        done = subprocess.run(["sh", "-c", example], capture_output=True, text=True,
                              timeout=300)
        if done.returncode != 0:
            problems.append(f"the example {example!r} failed ({done.returncode}):\n"
                            f"{done.stdout}{done.stderr}")
    return problems


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "page":
        with open(sys.argv[2]) as page, open(sys.argv[3]) as help_file:
            problems = page_problems(page.read(), help_file.read(), sys.argv[4])
    elif len(sys.argv) == 4 and sys.argv[1] == "version":
        with open(sys.argv[2]) as page, open(sys.argv[3]) as version_file:
            problems = version_problems(page.read(), version_file.read())
    elif len(sys.argv) == 3 and sys.argv[1] == "examples":
        with open(sys.argv[2]) as help_file:
            problems = example_problems(help_file.read())
    else:
        sys.exit(__doc__)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
