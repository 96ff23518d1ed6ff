"""Helpers of the zeb tool's test runner: Python's own JSON parser as the
independent reader of JSON lines, and files of names of any bytes."""
import json
import os


def refuse_constant(name):
    raise ValueError("not JSON: " + name)


def records_of(data):
    """The objects of `data`, one JSON object a line; ValueError when it is
    not that."""
    text = data.decode("utf-8")  # strict: JSON text is UTF-8
    if text and not text.endswith("\n"):
        raise ValueError("the output does not end with a line end")
    records = []
    for number, line in enumerate(text.split("\n")[:-1], start=1):
        value = json.loads(line, parse_constant=refuse_constant)
        if not isinstance(value, dict):
            raise ValueError("line %d is not an object: %r" % (number, line))
        records.append(value)
    return records


def touch(directory, hex_name):
    path = os.path.join(os.fsencode(directory), bytes.fromhex(hex_name))
    with open(path, "wb"):
        pass

