"""The package's type hints, checked with mypy --strict: the package itself,
and a host's calls, right and wrong, against the package that is imported
(with the py.typed it carries)."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

import zeb_storage

PACKAGE = pathlib.Path(zeb_storage.__file__).resolve().parent

RIGHT = """
import numpy
import numpy.typing
import zeb_storage

with zeb_storage.open_store("store", create=True) as store:
    made: zeb_storage.Bitmap = store.new(1, "c_cmyk", 2, 2, resolution=(1, 2))
    pixels: numpy.typing.NDArray[numpy.uint8] = store.read(1, rows=slice(0, 1))
    store.write(1, numpy.zeros((2, 2, 4), numpy.uint8))
    ids: list[int] = list(store)
    width: int = store[1].width
    count: int = len(store)
    try:
        store.remove(9)
    except zeb_storage.BitmapNotFoundError as missing:
        which: int = missing.bitmap_id
    except zeb_storage.StorageOSError as refused:
        number: int = refused.errno
"""

# Each line a host's mistake, and the words of what mypy must say there.
WRONG = [
    ('store.new("1", "rgb", 2, 2)', 'Argument 1 to "new" of "Store" has incompatible type "str"'),
    ("store.read(1, rows=3)", 'Argument "rows" to "read" of "Store" has incompatible type "int"'),
    ("name: int = store[1].type_name", "Incompatible types in assignment"),
    ("zeb_storage.open_store(5)", 'Argument 1 to "open_store" has incompatible type "int"'),
    ("store.write(1, [1, 2])", 'Argument 2 to "write" of "Store" has incompatible type'),
    ("store[1] = store[2]", "Unsupported target for indexed assignment"),
    ("gone: str = store.skipped_files[0].error", "Incompatible types in assignment"),
]


@pytest.fixture(scope="module")
def mypy(tmp_path_factory):
    cache = tmp_path_factory.mktemp("mypy-cache")
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    # mypy finds the package on the interpreter's path (PYTHONPATH) as a
    # host's mypy finds an installed one: through its py.typed.
    assert "MYPYPATH" not in environment

    def run(*arguments, cwd=None):
        done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--cache-dir",
                               str(cache), "--no-error-summary", *map(str, arguments)],
                              capture_output=True, text=True, check=False, env=environment,
                              cwd=cwd)
        assert not done.stderr, done.stderr
        return done.returncode, done.stdout

    return run


def test_the_package_passes_strict_mypy(mypy):
    assert mypy(PACKAGE) == (0, "")


def test_a_hosts_right_calls_pass(mypy, tmp_path):
    host = tmp_path / "right.py"
    host.write_text(RIGHT)
    assert mypy(host) == (0, "")


def test_a_hosts_wrong_calls_are_each_caught_where_made(mypy, tmp_path):
    host = tmp_path / "wrong.py"
    lines = ["import zeb_storage", "store = zeb_storage.open_store('store')"]
    expected = {}
    for line, words in WRONG:
        lines.append(line)
        expected[len(lines)] = words
    host.write_text("\n".join(lines) + "\n")
    status, out = mypy(host.name, cwd=tmp_path)  # mypy names it as given
    found = {}
    for message in out.splitlines():
        where = re.match(r"wrong\.py:(\d+): error: (.*)", message)
        assert where, message
        found.setdefault(int(where.group(1)), []).append(where.group(2))
    assert status == 1
    assert sorted(found) == sorted(expected), out
    for number, words in expected.items():
        assert any(words in message for message in found[number]), (number, found[number])
