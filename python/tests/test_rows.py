"""Rows of a bitmap: read from their place in the file, and nothing else."""

import numpy
import pytest

import zeb_storage

WIDTH, HEIGHT = 5, 7


@pytest.fixture
def rgb_store(store_dir, pixels):
    """A store with bitmap 1, rgb, written; and its pixels."""
    data = pixels((HEIGHT, WIDTH, 3))
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "rgb", WIDTH, HEIGHT)
        store.write(1, data)
        yield store, data


class CountingReads:
    """The library, counting the bytes each read asks for and where the
    stream was moved to."""

    def __init__(self, library):
        self.library = library
        self.reads = []
        self.seeks = []

    def __getattr__(self, name):
        return getattr(self.library, name)

    def zeb_stream_read(self, stream, buffer, size):
        self.reads.append(size)
        return self.library.zeb_stream_read(stream, buffer, size)

    def zeb_stream_seek(self, stream, position):
        self.seeks.append(position)
        return self.library.zeb_stream_seek(stream, position)


ROW_BYTES = WIDTH * 3


@pytest.mark.parametrize("rows, first, count", [
    (slice(2, 5), 2, 3),
    (slice(None, 3), 0, 3),
    (slice(-2, None), 5, 2),
    (slice(6, 7), 6, 1),
    (slice(3, 100), 3, 4),  # cut at the last row, as numpy cuts it
    (slice(None), 0, HEIGHT),
    (slice(5, 2), 5, 0),
    (slice(HEIGHT, None), HEIGHT, 0),
])
def test_rows_are_those_of_the_whole_and_only_they_are_read(rgb_store, monkeypatch, rows,
                                                            first, count):
    store, data = rgb_store
    counting = CountingReads(zeb_storage._store._lib)
    monkeypatch.setattr(zeb_storage._store, "_lib", counting)
    monkeypatch.setattr(zeb_storage._store, "PIECE_BYTES", 2 * ROW_BYTES)
    part = store.read(1, rows=rows)
    monkeypatch.undo()
    assert part.shape == (count, WIDTH, 3) and part.flags.c_contiguous
    numpy.testing.assert_array_equal(part, data[rows])
    assert sum(counting.reads) == count * ROW_BYTES
    assert max(counting.reads, default=0) <= 2 * ROW_BYTES
    assert counting.seeks == ([first * ROW_BYTES] if first and count else [])


def test_rows_go_into_an_out_array_of_their_own_shape(rgb_store):
    store, data = rgb_store
    out = numpy.zeros((2, WIDTH, 3), numpy.uint8)
    assert store.read(1, out=out, rows=slice(4, 6)) is out
    numpy.testing.assert_array_equal(out, data[4:6])
    with pytest.raises(ValueError, match=r"out has shape \(7, 5, 3\); rows 4 to 6 of "
                                         r"bitmap 1 \(4 rgb, 5x7\) takes \(2, 5, 3\)"):
        store.read(1, out=numpy.zeros_like(data), rows=slice(4, 6))


@pytest.mark.parametrize("rows, error, words", [
    (slice(0, 6, 2), ValueError, "must be a slice of step 1"),
    (slice(6, 0, -1), ValueError, "must be a slice of step 1"),
    (3, TypeError, "rows must be a slice, not int"),
    ((1, 2), TypeError, "rows must be a slice, not tuple"),
])
def test_rows_that_are_no_run_of_rows_are_refused(rgb_store, rows, error, words):
    store, _ = rgb_store
    with pytest.raises(error, match=words):
        store.read(1, rows=rows)


def test_rows_of_an_incomplete_bitmap_are_refused_as_the_whole_is(rgb_store, store_dir):
    store, data = rgb_store
    [path] = store_dir.iterdir()
    path.write_bytes(data.tobytes()[:-1])
    with pytest.raises(zeb_storage.StorageError, match="its file holds 104 bytes"):
        store.read(1, rows=slice(0, 1))
