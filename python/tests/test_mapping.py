"""A store as Python code expects one: a read-only mapping of ids to
bitmaps, a folder it can make, and the tool's names of the types."""

import collections.abc
import errno
import re

import pytest

import zeb_storage
from zeb_storage import BitmapType


def test_a_store_maps_its_ids_to_their_bitmaps_in_id_order(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        assert isinstance(store, collections.abc.Mapping)
        assert (len(store), list(store), 5 in store) == (0, [], False)
        for bitmap_id in (5, -3, 2**31 - 1, 0):
            store.new(bitmap_id, "gray", 1, 1)
        store.remove(0)
        assert list(store) == [-3, 5, 2**31 - 1]
        assert list(store.keys()) == list(store)
        assert len(store) == 3
        assert (5 in store, 0 in store, "5" in store, None in store) == (True, False, False,
                                                                        False)
        assert store[5] == store.info(5) and store[5].id == 5
        assert [bitmap.id for bitmap in store.values()] == [-3, 5, 2**31 - 1]
        assert dict(store.items()) == {bitmap.id: bitmap for bitmap in store.bitmaps()}
        assert store.get(0) is None
    # What open_store recovers is in the mapping too.
    with zeb_storage.open_store(store_dir) as store:
        assert list(store) == [-3, 5, 2**31 - 1]


@pytest.mark.parametrize("key, error", [
    (7, zeb_storage.BitmapNotFoundError),   # not held
    (2**40, zeb_storage.BitmapNotFoundError),  # no id of 32 bits
    ("1", TypeError),
    (1.0, TypeError),
])
def test_a_key_the_store_does_not_hold_is_a_key_error(store_dir, key, error):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 1, 1)
        with pytest.raises(error) as raised:
            store[key]
        if error is not TypeError:
            assert isinstance(raised.value, KeyError)
            assert raised.value.bitmap_id == key
            assert store.get(key, "absent") == "absent"


def test_the_mapping_cannot_be_changed_through_its_items(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 1, 1)
        with pytest.raises(TypeError):
            store[2] = store[1]  # type: ignore[index]
        with pytest.raises(TypeError):
            del store[1]  # type: ignore[attr-defined]
        assert list(store) == [1]


@pytest.mark.parametrize("where", ["store", "a/b/store"])
def test_create_makes_the_folder_and_opens_it_after(tmp_path, where):
    folder = tmp_path / where
    with zeb_storage.open_store(folder, create=True) as store:
        store.new(1, "gray", 1, 1)
    with zeb_storage.open_store(str(folder), create=True) as store:
        assert list(store) == [1]
    assert [path.name for path in folder.iterdir()] == ["zeb_5_1_1_1_0_0_0.gray"]


def test_create_under_a_file_is_an_os_error_and_makes_nothing(tmp_path):
    (tmp_path / "file").write_bytes(b"kept")
    with pytest.raises(zeb_storage.StorageOSError) as raised:
        zeb_storage.open_store(tmp_path / "file" / "store", create=True)
    assert isinstance(raised.value, OSError)
    assert raised.value.errno == errno.ENOTDIR
    assert raised.value.filename == str(tmp_path / "file" / "store")
    assert str(raised.value) == (f"creating the store '{tmp_path / 'file' / 'store'}': "
                                 f"Not a directory")
    assert sorted(path.name for path in tmp_path.iterdir()) == ["file"]


def test_without_create_a_missing_folder_is_still_refused(tmp_path):
    with pytest.raises(zeb_storage.StorageOSError) as raised:
        zeb_storage.open_store(tmp_path / "missing")
    assert raised.value.status_name == "ZEB_DIRECTORY_UNUSABLE"
    assert not (tmp_path / "missing").exists()


# The zeb tool's names: a number, the extension where it names one type,
# or number and extension as the tool writes a type; and the names of the
# members, which name one type each.
NAMED = [
    (5, BitmapType.CMYK), ("c_cmyk", BitmapType.CMYK), ("C_CMYK", BitmapType.CMYK),
    ("5 c_cmyk", BitmapType.CMYK), ("2 mkro", BitmapType.MKRO), ("6 mkro", BitmapType.MKRO_ALT),
    ("ycc", BitmapType.YCC), ("ras", BitmapType.RAS), (BitmapType.MLL, BitmapType.MLL),
    ("cmyk", BitmapType.CMYK), ("mkro_alt", BitmapType.MKRO_ALT),
]
REFUSED = [
    ("mkro", "type 'mkro' is ambiguous: it is the name of types 2 and 6; give the number, "
             "2 or 6, or '2 mkro' or '6 mkro'"),
    ("7 mkro", "unknown bitmap type '7 mkro'"),
    ("06 mkro", "unknown bitmap type '06 mkro'"),
    ("5 rgb", "unknown bitmap type '5 rgb'"),
    ("cmyk ", "unknown bitmap type 'cmyk '"),
    (True, "unknown bitmap type True"),
    ("tiff", "unknown bitmap type 'tiff': give a number from 0 to 7, one of c_cmyk, gray, "
             "mll, ras, rgb, ycc, or '2 mkro' or '6 mkro'"),
]


def test_the_tools_type_names_name_their_type(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        made = {repr(name): store.new(index, name, 1, 1).type
                for index, (name, _) in enumerate(NAMED)}
    assert made == {repr(name): kind for name, kind in NAMED}


@pytest.mark.parametrize("name, words", REFUSED)
def test_a_name_of_no_type_or_of_two_is_refused(store_dir, name, words):
    with zeb_storage.open_store(store_dir) as store:
        with pytest.raises(ValueError, match="^" + re.escape(words)):
            store.new(1, name, 1, 1)
        assert len(store) == 0
