"""Stores: opening, recovering, several at once, removing, closing."""

import concurrent.futures

import numpy
import pytest

import zeb_storage


def test_two_stores_at_once_keep_to_their_own_folders(tmp_path, pixels):
    first_dir, second_dir = tmp_path / "first", tmp_path / "second"
    first_dir.mkdir()
    second_dir.mkdir()
    gray, rgb = pixels((2, 3), seed=1), pixels((2, 3, 3), seed=2)
    with zeb_storage.open_store(first_dir) as first, \
            zeb_storage.open_store(second_dir) as second:
        first.new(1, "gray", 3, 2)
        second.new(1, "rgb", 3, 2)
        first.write(1, gray)
        second.write(1, rgb)
        numpy.testing.assert_array_equal(first.read(1), gray)
        numpy.testing.assert_array_equal(second.read(1), rgb)
        second.remove(1)
        assert second.bitmaps() == []
        assert [bitmap.type_name for bitmap in first.bitmaps()] == ["gray"]
    assert [path.name for path in first_dir.iterdir()] == ["zeb_5_3_2_1_0_0_0.gray"]
    assert list(second_dir.iterdir()) == []


def test_remove_deletes_the_files_of_every_bitmap_named(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        for bitmap_id in (4, 5, 6):
            store.new(bitmap_id, "mll", 1, 1)
        store.remove(4, 6)
        store.remove()
        assert [bitmap.id for bitmap in store.bitmaps()] == [5]
    with zeb_storage.open_store(store_dir) as store:
        assert [bitmap.id for bitmap in store.bitmaps()] == [5]
    assert [path.name for path in store_dir.iterdir()] == ["zeb_3_1_1_5_0_0_0.mll"]


def test_open_store_recovers_the_bitmap_files_and_names_the_others(store_dir, pixels):
    data = pixels((1, 2))
    with zeb_storage.open_store(store_dir) as store:
        store.new(8, "gray", 2, 1)
        store.write(8, data)
    (store_dir / "notes.txt").write_bytes(b"not a bitmap")
    # A second file of bitmap 8, after the first in the folder's order.
    (store_dir / "zeb_5_2_1_8_0_0_4.gray").write_bytes(b"\x00\x00")
    (store_dir / ".zeb-lock").write_bytes(b"")  # the zeb tool's lock file
    with zeb_storage.open_store(store_dir) as store:
        assert [(bitmap.id, bitmap.sensitive) for bitmap in store.bitmaps()] == [(8, False)]
        numpy.testing.assert_array_equal(store.read(8), data)
        skipped = {entry.name: str(entry.error) for entry in store.skipped_files}
    assert skipped == {
        "notes.txt": "recovering 'notes.txt': Not a bitmap file name [name=notes.txt]",
        "zeb_5_2_1_8_0_0_4.gray":
            "not recovered: a second file of bitmap 8, which 'zeb_5_2_1_8_0_0_0.gray' holds",
    }


CLOSED_USES = [
    ("bitmaps", lambda store: store.bitmaps()),
    ("info", lambda store: store.info(1)),
    ("read", lambda store: store.read(1)),
    ("write", lambda store: store.write(1, numpy.zeros((1, 1), numpy.uint8))),
    ("new", lambda store: store.new(2, "gray", 1, 1)),
    ("remove", lambda store: store.remove(1)),
    ("len", lambda store: len(store)),
    ("in", lambda store: 1 in store),
    ("iterate", lambda store: list(store)),
    ("item", lambda store: store[1]),
]


@pytest.mark.parametrize("use", [row[1] for row in CLOSED_USES],
                         ids=[row[0] for row in CLOSED_USES])
def test_a_closed_store_refuses_every_use(store_dir, use):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", 1, 1)
    assert store.closed
    with pytest.raises(ValueError, match="is closed"):
        use(store)
    store.close()  # closing again does nothing
    assert [path.name for path in store_dir.iterdir()] == ["zeb_5_1_1_1_0_0_0.gray"]


def test_threads_share_a_store_and_each_gets_its_own_reports(store_dir, pixels):
    rounds = 20
    with zeb_storage.open_store(store_dir) as store:
        def work(index):
            data = pixels((8, 16, 3), seed=index)
            store.new(index, "rgb", 16, 8)
            for _ in range(rounds):
                store.write(index, data)
                numpy.testing.assert_array_equal(store.read(index), data)
                missing = 1000 + index
                with pytest.raises(zeb_storage.StorageError) as raised:
                    store.read(missing)
                assert [report.message for report in raised.value.reports] == [
                    f"Bitmap not found [bitmap={missing}]"]

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for done in [pool.submit(work, index) for index in range(4)]:
                done.result()
        assert [bitmap.id for bitmap in store.bitmaps()] == [0, 1, 2, 3]
