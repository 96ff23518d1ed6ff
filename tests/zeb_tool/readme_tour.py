#!/usr/bin/env python3
"""Runs the README's tour of the zeb tool as written and compares outputs.

  readme_tour.py README BIN_DIR WORK

The tour is the first console block after the heading "A tour of the zeb
tool". Each line "$ COMMAND" runs in a shell in WORK (emptied first), with
BIN_DIR first on the PATH; the lines up to the next "$ " are its expected
output, standard output and error together. A command whose expected output
is a line "zeb NAME: ..." must fail; every other must succeed.
"""
import os
import re
import shutil
import subprocess
import sys


def tour_steps(readme):
    text = open(readme, encoding="utf-8").read()
    start = text.index("## A tour of the zeb tool")
    block = re.search(r"```console\n(.*?)```", text[start:], re.S)
    steps = []
    for line in block.group(1).split("\n")[:-1]:
        if line.startswith("$ "):
            steps.append([line[2:], []])
        else:
            steps[-1][1].append(line + "\n")
    return [(command, "".join(lines)) for command, lines in steps]


def main(readme, bin_dir, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, PATH=os.path.abspath(bin_dir) + os.pathsep + os.environ["PATH"])
    failures = 0
    steps = tour_steps(readme)
    if len(steps) < 10:
        sys.exit("the tour has only %d steps" % len(steps))
    for command, expected in steps:
        run = subprocess.run(["sh", "-c", command], cwd=work, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        output = run.stdout.decode("utf-8", "replace")
        must_fail = re.match(r"zeb [a-z]+: ", expected) is not None
        if output != expected or (run.returncode != 0) != must_fail:
            failures += 1
            print("$ %s\n--- status %d, expected %s\n--- output:\n%s--- expected:\n%s"
                  % (command, run.returncode, "failure" if must_fail else "0",
                     output, expected))
    if failures:
        sys.exit("%d of %d tour steps differ from the README" % (failures, len(steps)))
    print("%d tour steps ran as the README shows them" % len(steps))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
