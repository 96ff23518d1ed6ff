#!/usr/bin/env python3
"""Helpers for the zeb tool's output tests, with Python's own JSON parser as
the independent reader.

  json_lines.py check OUTPUT EXPECTED [any-order]
                                        OUTPUT must be UTF-8 text of one JSON
                                        object a line, equal to the array of
                                        objects in the file EXPECTED (in any
                                        order if asked).
  json_lines.py touch DIR HEXNAME       creates an empty file in DIR whose
                                        name is the bytes HEXNAME spells.
"""
import json
import os
import sys


def refuse_constant(name):
    raise ValueError("not JSON: " + name)


def check(output_path, expected_path, any_order):
    with open(output_path, "rb") as f:
        data = f.read()
    text = data.decode("utf-8")  # strict: JSON text is UTF-8
    if text and not text.endswith("\n"):
        sys.exit("the output does not end with a line end")
    records = []
    for number, line in enumerate(text.split("\n")[:-1], start=1):
        value = json.loads(line, parse_constant=refuse_constant)
        if not isinstance(value, dict):
            sys.exit("line %d is not an object: %r" % (number, line))
        records.append(value)
    with open(expected_path, "rb") as f:
        expected = json.loads(f.read().decode("utf-8"))
    if any_order:
        records.sort(key=json.dumps)
        expected.sort(key=json.dumps)
    if records != expected:
        sys.exit("got:\n%s\nexpected:\n%s" % (
            "\n".join(json.dumps(r) for r in records),
            "\n".join(json.dumps(r) for r in expected)))


def touch(directory, hex_name):
    path = os.path.join(os.fsencode(directory), bytes.fromhex(hex_name))
    with open(path, "wb"):
        pass


if __name__ == "__main__":
    if len(sys.argv) in (4, 5) and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3], sys.argv[4:] == ["any-order"])
    elif len(sys.argv) == 4 and sys.argv[1] == "touch":
        touch(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
