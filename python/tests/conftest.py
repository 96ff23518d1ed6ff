"""Fixtures of the zeb_storage tests.

The package under test is the one `import zeb_storage` finds: the test
command puts either the source folder (with ZEB_STORAGE_C_LIBRARY naming the
built library) or an installed prefix on PYTHONPATH. ZEB_TOOL names the zeb
tool of the same build, the independent reader and writer of the bytes.

They run on the Linux builds only (linux-asan's Python.* tests, and the
Debian package's): the package is ctypes over the Linux library here, and
there is no Windows Python to run it over the DLL.
"""

import os
import subprocess

import numpy
import pytest


@pytest.fixture
def store_dir(tmp_path):
    folder = tmp_path / "store"
    folder.mkdir()
    return folder


@pytest.fixture
def zeb(store_dir):
    """Runs the zeb tool on the store; returns its standard output."""
    tool = os.environ.get("ZEB_TOOL")
    if not tool:
        pytest.fail("ZEB_TOOL must name the zeb tool of this build")

    def run(*arguments):
        done = subprocess.run([tool, "--store", str(store_dir), *arguments],
                              capture_output=True, check=False)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        return done.stdout

    return run


@pytest.fixture
def pixels():
    """Makes arrays of bytes that differ from pixel to pixel and from channel
    to channel, so that a swapped axis or a shifted row shows."""

    def make(shape, seed=1):
        return numpy.random.default_rng(seed).integers(0, 256, size=shape,
                                                       dtype=numpy.uint8)

    return make
