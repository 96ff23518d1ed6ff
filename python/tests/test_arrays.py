"""Arrays that do not fit a bitmap are refused before anything is done."""

import re

import numpy
import pytest

import zeb_storage

WIDTH, HEIGHT = 4, 3


def wrong_arrays(good):
    """(what is wrong, the array, the exception, words of its message)."""
    wide = numpy.zeros((HEIGHT, WIDTH * 2, 3), dtype=numpy.uint8)
    return [
        ("dtype uint16", good.astype(numpy.uint16), TypeError, "dtype uint16"),
        ("dtype int8", good.astype(numpy.int8), TypeError, "dtype int8"),
        ("transposed shape", numpy.ascontiguousarray(good.transpose(1, 0, 2)), ValueError,
         "shape (4, 3, 3)"),
        ("channels missing", good[:, :, 0].copy(), ValueError, "shape (3, 4)"),
        ("a channel too many", numpy.zeros((HEIGHT, WIDTH, 4), numpy.uint8), ValueError,
         "shape (3, 4, 4)"),
        ("Fortran order", numpy.asfortranarray(good), ValueError, "Fortran order"),
        ("every second column", wide[:, ::2], ValueError, "not contiguous"),
        ("a list", good.tolist(), TypeError, "numpy.ndarray, not list"),
        ("bytes", good.tobytes(), TypeError, "numpy.ndarray, not bytes"),
    ]


CASES = [case[0] for case in wrong_arrays(numpy.zeros((HEIGHT, WIDTH, 3), numpy.uint8))]


@pytest.fixture
def rgb_store(store_dir, pixels):
    """A store with bitmap 1, rgb, written; and its pixels."""
    data = pixels((HEIGHT, WIDTH, 3))
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "rgb", WIDTH, HEIGHT)
        store.write(1, data)
        yield store, data


def the_case(good, case):
    [(_, array, error, words)] = [row for row in wrong_arrays(good) if row[0] == case]
    return array, error, words


@pytest.mark.parametrize("case", CASES)
def test_write_refuses_an_array_that_does_not_fit(rgb_store, store_dir, case):
    store, data = rgb_store
    array, error, words = the_case(255 - data, case)
    [path] = store_dir.iterdir()
    with pytest.raises(error, match=re.escape(words)):
        store.write(1, array)
    assert path.read_bytes() == data.tobytes()


@pytest.mark.parametrize("case", CASES)
def test_read_refuses_an_out_array_that_does_not_fit(rgb_store, case):
    store, data = rgb_store
    array, error, words = the_case(numpy.zeros_like(data), case)
    before = numpy.array(array, copy=True) if isinstance(array, numpy.ndarray) else None
    with pytest.raises(error, match=re.escape(words)):
        store.read(1, out=array)
    if before is not None:
        numpy.testing.assert_array_equal(array, before)


def test_read_refuses_a_read_only_out_array(rgb_store):
    store, data = rgb_store
    out = numpy.zeros_like(data)
    out.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        store.read(1, out=out)
    assert not out.any()


def test_a_refused_write_leaves_an_unwritten_bitmap_unwritten(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        store.new(2, "gray", WIDTH, HEIGHT)
        with pytest.raises(ValueError):
            store.write(2, numpy.zeros((HEIGHT, WIDTH + 1), numpy.uint8))
        [path] = store_dir.iterdir()
        assert path.stat().st_size == 0
