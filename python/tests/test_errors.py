"""Every failure is an exception that says what happened; none is lost."""

import errno
import json
import os
import re
import shutil
import stat
import subprocess
import sys

import numpy
import pytest

import zeb_storage
from zeb_storage import Report, StorageError

NOT_FOUND = Report("Bitmap not found [bitmap=99]", "tarnix/zeb/storage/src/zeb_storage_win32",
                   366, "kest::tarnix::zeb::BitmapStorageWin32::findId", "ZEB", 11504)

OPERATIONS_ON_99 = [
    ("read", lambda store: store.read(99)),
    ("read into", lambda store: store.read(99, out=numpy.zeros((1, 1), numpy.uint8))),
    ("write", lambda store: store.write(99, numpy.zeros((1, 1), numpy.uint8))),
    ("info", lambda store: store.info(99)),
    ("remove", lambda store: store.remove(99)),
]


@pytest.mark.parametrize("operation", [row[1] for row in OPERATIONS_ON_99],
                         ids=[row[0] for row in OPERATIONS_ON_99])
def test_an_id_that_does_not_exist_is_the_librarys_report(store_dir, operation):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 1, 1)
        with pytest.raises(StorageError) as raised:
            operation(store)
        assert raised.value.reports == (NOT_FOUND,)
        assert raised.value.report_count == 1
        assert raised.value.status_name == "ZEB_REPORTED"
        assert str(raised.value).endswith(": Bitmap not found [bitmap=99]")
        # What `except KeyError` and `except LookupError` catch, as a
        # mapping's missing key is.
        assert isinstance(raised.value, zeb_storage.BitmapNotFoundError)
        assert isinstance(raised.value, KeyError)
        assert raised.value.bitmap_id == 99
        assert [bitmap.id for bitmap in store.bitmaps()] == [1]


def test_remove_removes_the_bitmaps_it_finds_and_names_the_others(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        for bitmap_id in (1, 2, 3):
            store.new(bitmap_id, "gray", 1, 1)
        with pytest.raises(StorageError) as raised:
            store.remove(1, 99, 3)
        assert raised.value.reports == (NOT_FOUND,)
        assert [bitmap.id for bitmap in store.bitmaps()] == [2]
    assert [path.name for path in store_dir.iterdir()] == ["zeb_5_1_1_2_0_0_0.gray"]


@pytest.mark.parametrize("make", ["a file", "nothing"])
def test_a_store_that_is_not_a_folder_is_refused(tmp_path, make):
    path = tmp_path / "not-a-folder"
    if make == "a file":
        path.write_bytes(b"")
    with pytest.raises(StorageError) as raised:
        zeb_storage.open_store(path)
    assert raised.value.status_name == "ZEB_DIRECTORY_UNUSABLE"
    assert str(path) in raised.value.reports[0].message
    assert raised.value.reports[0].component == "ZEB"


def test_an_id_outside_32_bits_is_refused_not_wrapped(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        store.new(5, "gray", 1, 1)
        with pytest.raises(ValueError, match="outside the 32-bit range"):
            store.read(2**32 + 5)
        with pytest.raises(ValueError, match="outside the 32-bit range"):
            store.remove(5 - 2**32)
        assert [bitmap.id for bitmap in store.bitmaps()] == [5]


@pytest.mark.parametrize("arguments, error, words", [
    ((1, "2 mkro", 2, 2), None, None),
    ((1, "mkro", 2, 2), ValueError, re.escape(
        "type 'mkro' is ambiguous: it is the name of types 2 and 6; give the number, "
        "2 or 6, or '2 mkro' or '6 mkro'")),
    ((1, "tiff", 2, 2), ValueError, "unknown bitmap type 'tiff'"),
    ((1, 8, 2, 2), ValueError, "unknown bitmap type 8"),
    ((1, "gray", -1, 2), ValueError, "width -1 is negative"),
    ((1, "gray", 2, 2.0), TypeError, "height must be an int"),
    ((1, "gray", 2, 2, (1, 2, 3)), ValueError, "one int or a pair"),
])
def test_new_takes_valid_descriptions_only(store_dir, arguments, error, words):
    with zeb_storage.open_store(store_dir) as store:
        if error is None:
            assert store.new(*arguments).type == zeb_storage.BitmapType.MKRO
            return
        with pytest.raises(error, match=words):
            store.new(*arguments)
        assert store.bitmaps() == []
    assert list(store_dir.iterdir()) == []


def test_new_refuses_an_id_that_is_taken(store_dir, pixels):
    data = pixels((2, 2))
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 2, 2)
        store.write(1, data)
        with pytest.raises(StorageError, match="bitmap 1 exists already"):
            store.new(1, "rgb", 3, 3)
        assert store.info(1).type == zeb_storage.BitmapType.GRAY
        numpy.testing.assert_array_equal(store.read(1), data)
    assert [path.name for path in store_dir.iterdir()] == ["zeb_5_2_2_1_0_0_0.gray"]


@pytest.mark.parametrize("length, words", [
    (0, "its file holds 0 bytes, but bitmap 1 (4 rgb, 2x2) takes 12"),
    (11, "its file holds 11 bytes"),
    (13, "its file holds 13 bytes"),
])
def test_read_refuses_a_file_that_does_not_hold_the_pixels(store_dir, length, words):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "rgb", 2, 2)
        [path] = store_dir.iterdir()
        path.write_bytes(b"\x01" * length)
        with pytest.raises(StorageError, match=re.escape(words)):
            store.read(1)


def test_a_file_gone_from_the_folder_is_the_librarys_report(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 2, 2)
        [path] = store_dir.iterdir()
        path.unlink()
        with pytest.raises(StorageError) as raised:
            store.read(1)
    first = raised.value.reports[0]
    assert re.fullmatch(r"Cannot open file with fileid:\d+ , bitmapid:1 ", first.message)
    assert first.function == "kest::tarnix::zeb::BitmapStorageWin32::openBitmap"
    assert isinstance(raised.value, zeb_storage.StorageOSError)
    assert raised.value.errno == errno.ENOENT


@pytest.mark.parametrize("exception", [RuntimeError("inside the listing"), KeyboardInterrupt()])
def test_an_exception_in_the_librarys_callback_comes_out_whole(store_dir, monkeypatch,
                                                               exception):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 1, 1)
    unraisable = []
    monkeypatch.setattr(sys, "unraisablehook", unraisable.append)

    def failing(*arguments):
        raise exception

    monkeypatch.setattr(zeb_storage._store, "_Listed", failing)
    with pytest.raises(type(exception)) as raised:
        zeb_storage.open_store(store_dir)
    assert raised.value is exception
    assert unraisable == []


# Run in a process of its own that cannot override file permissions (see
# below); prints what each operation did.
READ_ONLY_CHILD = r"""
import json, sys, numpy, zeb_storage
done = {}
with zeb_storage.open_store(sys.argv[1]) as store:
    done["bitmaps"] = [bitmap.id for bitmap in store.bitmaps()]
    done["read"] = store.read(1).tobytes().hex()
    for name, action in [("write", lambda: store.write(1, numpy.zeros((3, 2), numpy.uint8))),
                         ("new", lambda: store.new(2, "gray", 2, 2)),
                         ("remove", lambda: store.remove(1))]:
        try:
            action()
            done[name] = "done"
        except zeb_storage.StorageError as error:
            done[name] = str(error)
            done[name + " errno"] = error.errno if isinstance(error, OSError) else "no OSError"
print(json.dumps(done))
"""


def without_permission_override():
    """The command prefix that runs a program under the file permissions:
    root overrides them through two capabilities, which setpriv drops."""
    if os.geteuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    assert setpriv, "setpriv (util-linux) is needed to test a read-only store as root"
    capabilities = "-dac_override,-dac_read_search"
    return [setpriv, f"--inh-caps={capabilities}", f"--bounding-set={capabilities}"]


def test_a_read_only_store_reads_and_refuses_every_change(store_dir, pixels):
    data = pixels((3, 2))
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 2, 3)
        store.write(1, data)
    [path] = store_dir.iterdir()
    path.chmod(stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    store_dir.chmod(stat.S_IRUSR | stat.S_IXUSR | stat.S_IRGRP | stat.S_IXGRP)
    try:
        child = subprocess.run(
            without_permission_override() + [sys.executable, "-c", READ_ONLY_CHILD,
                                              str(store_dir)],
            capture_output=True, text=True, check=False)
    finally:
        store_dir.chmod(stat.S_IRWXU)
        path.chmod(stat.S_IRUSR | stat.S_IWUSR)
    assert child.returncode == 0, child.stderr
    done = json.loads(child.stdout)
    assert done["bitmaps"] == [1]
    assert done["read"] == data.tobytes().hex()
    assert done["write"].startswith("writing bitmap 1: ")
    assert done["new"].startswith("creating bitmap 2 (3 gray, 2x2)")
    assert done["remove"].startswith("removing bitmap 1: ")
    # Each refusal of the file system is an OSError with the system's reason.
    assert {name: done[name + " errno"] for name in ("write", "new", "remove")} == {
        "write": errno.EACCES, "new": errno.EACCES, "remove": errno.EACCES}
    assert list(store_dir.iterdir()) == [path]
    assert path.read_bytes() == data.tobytes()


def _directory_failure(call, reason):
    return Report(f"File manager call failed [call=DirectoryFileManager.{call}, "
                  f"reason={reason}]", "tarnix/zeb/storage_c/src/zeb_storage_c", 60,
                  f"DirectoryFileManager.{call}", "ZEB", 11504)


def test_a_file_that_cannot_be_made_leaves_nothing_registered(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        in_the_way = store_dir / "zeb_5_1_1_1_0_0_0.gray"
        in_the_way.mkdir()
        with pytest.raises(StorageError) as raised:
            store.new(1, "gray", 1, 1)
        assert raised.value.status_name == "ZEB_FILE_MANAGER_FAILED"
        path = os.path.join(os.path.realpath(store_dir), in_the_way.name)
        assert raised.value.reports == (_directory_failure(
            "createFile",
            f"cannot create '{in_the_way.name}': '{path}' already exists"),)
        assert store.bitmaps() == []
        assert in_the_way.is_dir()


def test_a_file_that_cannot_be_deleted_is_an_error_and_the_bitmap_is_gone(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 1, 1)
        store.new(2, "gray", 1, 1)
        blocked = store_dir / "zeb_5_1_1_1_0_0_0.gray"
        blocked.unlink()
        blocked.mkdir()
        (blocked / "inside").write_bytes(b"kept")
        with pytest.raises(StorageError) as raised:
            store.remove(1, 2)
        assert raised.value.status_name == "ZEB_FILE_MANAGER_FAILED"
        path = os.path.join(os.path.realpath(store_dir), blocked.name)
        assert raised.value.reports == (_directory_failure(
            "deleteFiles", f"cannot delete '{path}': it is no longer a regular file"),)
        assert store.bitmaps() == []
        assert (blocked / "inside").read_bytes() == b"kept"
    assert [entry.name for entry in store_dir.iterdir()] == [blocked.name]


@pytest.mark.parametrize("name", ["zeb_5_-3_2_9_0_0_0.gray", "zeb_6_4_-1_9_0_0_0.rgb"])
def test_a_negative_size_from_a_file_name_is_the_packages_error(store_dir, name):
    (store_dir / name).write_bytes(b"xy")
    with zeb_storage.open_store(store_dir) as store:
        bitmap = store[9]
        assert (bitmap.shape, bitmap.nbytes) == (None, None)
        words = (f"bitmap 9 ({bitmap.type_description}, {bitmap.width}x{bitmap.height}, "
                 f"from the file name {name}) has a negative size and holds no pixel data")
        for action, doing in [(lambda: store.read(9), "reading"),
                              (lambda: store.read(9, rows=slice(0, 1)), "reading"),
                              (lambda: store.write(9, numpy.zeros((1, 1), numpy.uint8)),
                               "writing")]:
            with pytest.raises(StorageError) as raised:
                action()
            assert str(raised.value) == f"{doing} bitmap 9: {words}"
    assert (store_dir / name).read_bytes() == b"xy"
