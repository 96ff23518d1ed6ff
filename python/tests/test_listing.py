"""python -m zeb_storage lists a store as `zeb ls` does, line for line."""

import os
import subprocess
import sys

import pytest


def listing(*arguments, cwd=None):
    done = subprocess.run([sys.executable, "-m", "zeb_storage", *arguments],
                          capture_output=True, check=False, cwd=cwd)
    return done.returncode, done.stdout, done.stderr.decode(errors="replace")


def tool(*arguments, cwd=None, notes=None):
    done = subprocess.run([os.environ["ZEB_TOOL"], *arguments], capture_output=True,
                          check=False, cwd=cwd)
    if notes is not None:
        notes += [line for line in done.stderr.decode().splitlines()
                  if line.startswith("zeb: note: bitmap ")]
    return done.returncode, done.stdout


def test_the_listing_is_that_of_zeb_ls_for_every_kind_of_row(store_dir, tmp_path, zeb):
    source = tmp_path / "pixels.bin"
    source.write_bytes(bytes(range(12)))
    zeb("new", "17", "gray", "4x3", "--res", "600x300", "--sensitive")
    zeb("write", "17", str(source))
    zeb("new", "-2147483648", "ras", "1x1")
    zeb("new", "2147483647", "ycc", "10x1", "--res", "1x2")
    zeb("new", "3", "6", "2x2")
    zeb("new", "4", "c_cmyk", "1x1")
    (store_dir / "zeb_8_2_2_3_0_0_0.mkro").write_bytes(b"abc")  # incomplete
    (store_dir / "zeb_7_1_1_4_0_0_0.c_cmyk").write_bytes(b"abcdefgh")  # too long
    (store_dir / "zeb_5_-3_2_9_0_0_0.gray").write_bytes(b"xy")  # no pixel data
    (store_dir / "notes.txt").write_bytes(b"")
    notes = []
    expected = tool("--store", str(store_dir), "ls", notes=notes)
    assert expected[0] == 0 and len(expected[1].splitlines()) == 7
    status, out, errors = listing("--store", str(store_dir))
    assert (status, out) == expected
    # The tool's notes about each bitmap, in its words.
    assert errors.splitlines()[:3] == [note.replace("zeb: ", "zeb_storage: ", 1)
                                       for note in notes]
    assert errors.splitlines() == [
        "zeb_storage: note: bitmap 3 (zeb_8_2_2_3_0_0_0.mkro): its file holds 3 of the "
        "4 bytes it takes: a write did not finish",
        "zeb_storage: note: bitmap 4 (zeb_7_1_1_4_0_0_0.c_cmyk): its file holds 8 bytes, "
        "more than the 4 bytes it takes",
        "zeb_storage: note: bitmap 9 (zeb_5_-3_2_9_0_0_0.gray): its size is negative: "
        "it holds no pixel data",
        "zeb_storage: note: 1 file in the store was not recovered and left alone "
        "(Store.skipped_files says why)"]


def test_an_empty_store_lists_nothing_and_says_so(tmp_path):
    (tmp_path / "zeb-store").mkdir()
    status, out, errors = listing("ls", cwd=tmp_path)  # the tool's store by default
    assert (status, out) == tool("ls", cwd=tmp_path) == (0, b"")
    assert errors == "zeb_storage: note: no bitmaps in the store 'zeb-store'\n"


def test_no_store_is_a_failure_as_it_is_for_the_tool(tmp_path):
    status, out, errors = listing("--store", str(tmp_path / "missing"))
    assert (status, out) == (tool("--store", str(tmp_path / "missing"), "ls")[0], b"") \
        == (1, b"")
    assert errors.startswith("zeb_storage ls: opening the store ")
    assert not (tmp_path / "missing").exists()


@pytest.mark.parametrize("arguments", [["frob"], ["--sort", "id"], ["ls", "extra"]])
def test_what_it_does_not_know_is_refused(store_dir, arguments):
    status, out, errors = listing("--store", str(store_dir), *arguments)
    assert (status, out) == (2, b"")
    assert "usage: python -m zeb_storage" in errors
