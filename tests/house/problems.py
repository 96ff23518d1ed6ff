"""How a house check ends: each problem on a line of the error output, and
status 1 when there is one."""

import sys


def finish(problems):
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)
