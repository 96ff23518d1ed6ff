"""Pixels in and out: every type through this package, and through the zeb
tool in both directions."""

import numpy
import pytest

import zeb_storage
from zeb_storage import BitmapType

# type, the zeb tool's name of it (the extension of its files) and its
# words for it (number and name), the code of its file names, bytes a
# pixel: the documented layout that every reader of a store relies on.
TYPES = [
    (BitmapType.RAS, "ras", "0 ras", 1, 1),
    (BitmapType.MLL, "mll", "1 mll", 3, 1),
    (BitmapType.MKRO, "mkro", "2 mkro", 4, 1),
    (BitmapType.GRAY, "gray", "3 gray", 5, 1),
    (BitmapType.RGB, "rgb", "4 rgb", 6, 3),
    (BitmapType.CMYK, "c_cmyk", "5 c_cmyk", 7, 4),
    (BitmapType.MKRO_ALT, "mkro", "6 mkro", 8, 1),
    (BitmapType.YCC, "ycc", "7 ycc", 9, 3),
]
WIDTH, HEIGHT = 5, 3


def shape_of(channels):
    return (HEIGHT, WIDTH) if channels == 1 else (HEIGHT, WIDTH, channels)


@pytest.mark.parametrize("kind, name, words, code, channels", TYPES)
def test_every_type_round_trips_through_a_fresh_store(store_dir, pixels, kind, name, words,
                                                      code, channels):
    data = pixels(shape_of(channels), seed=int(kind))
    with zeb_storage.open_store(store_dir) as store:
        made = store.new(-7, words, WIDTH, HEIGHT, resolution=(600, 300), sensitive=True)
        assert (made.shape, made.dtype, made.nbytes) == (
            shape_of(channels), numpy.uint8, WIDTH * HEIGHT * channels)
        store.write(-7, data)
    with zeb_storage.open_store(store_dir) as store:
        [bitmap] = store.bitmaps()
        assert (bitmap.id, bitmap.type, bitmap.type_name, bitmap.type_description,
                bitmap.type_code, bitmap.width, bitmap.height, bitmap.resolution,
                bitmap.sensitive) == (-7, kind, name, words, code, WIDTH, HEIGHT, (600, 300),
                                      True)
        assert store.skipped_files == ()
        read = store.read(-7)
    assert read.dtype == numpy.uint8 and read.flags.c_contiguous
    numpy.testing.assert_array_equal(read, data)


@pytest.mark.parametrize("kind, name, words, code, channels", TYPES)
def test_zeb_reads_the_bytes_python_wrote(store_dir, tmp_path, zeb, pixels, kind, name,
                                          words, code, channels):
    data = pixels(shape_of(channels), seed=10 + int(kind))
    with zeb_storage.open_store(store_dir) as store:
        store.new(3, kind, WIDTH, HEIGHT)
        store.write(3, data)
    out = tmp_path / "read.bin"
    zeb("read", "3", str(out))
    assert out.read_bytes() == data.tobytes()


@pytest.mark.parametrize("kind, name, words, code, channels", TYPES)
def test_python_reads_the_bytes_zeb_wrote(store_dir, tmp_path, zeb, pixels, kind, name,
                                          words, code, channels):
    data = pixels(shape_of(channels), seed=20 + int(kind))
    source = tmp_path / "pixels.bin"
    source.write_bytes(data.tobytes())
    zeb("new", "3", str(int(kind)), f"{WIDTH}x{HEIGHT}", "--res", "72x96")
    zeb("write", "3", str(source))
    with zeb_storage.open_store(store_dir) as store:
        assert store.info(3).resolution == (72, 96)
        numpy.testing.assert_array_equal(store.read(3), data)


def test_read_fills_the_callers_array_and_nothing_beside_it(store_dir, pixels):
    data = pixels((HEIGHT, WIDTH, 3))
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "rgb", WIDTH, HEIGHT)
        store.write(1, data)
        frame = numpy.full((HEIGHT + 2, WIDTH, 3), 0xA5, dtype=numpy.uint8)
        out = frame[1:-1]  # C-ordered, inside a larger buffer
        assert store.read(1, out=out) is out
    numpy.testing.assert_array_equal(frame[1:-1], data)
    assert (frame[0] == 0xA5).all() and (frame[-1] == 0xA5).all()


@pytest.mark.parametrize("piece", [1, 7, WIDTH * HEIGHT * 3 - 1, WIDTH * HEIGHT * 3])
def test_pieces_of_any_size_carry_every_byte(store_dir, pixels, monkeypatch, piece):
    monkeypatch.setattr(zeb_storage._store, "PIECE_BYTES", piece)
    data = pixels((HEIGHT, WIDTH, 3), seed=piece)
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "ycc", WIDTH, HEIGHT)
        store.write(1, data)
        [path] = store_dir.iterdir()
        assert path.read_bytes() == data.tobytes()
        numpy.testing.assert_array_equal(store.read(1), data)


def test_an_empty_bitmap_reads_as_an_empty_array(store_dir):
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "c_cmyk", 0, 4)
        store.write(1, numpy.empty((4, 0, 4), dtype=numpy.uint8))
        assert store.read(1).shape == (4, 0, 4)


def test_a_write_stopped_half_way_leaves_the_file_short(store_dir, pixels, monkeypatch):
    old, new = pixels((HEIGHT, WIDTH, 3), seed=1), pixels((HEIGHT, WIDTH, 3), seed=2)
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "rgb", WIDTH, HEIGHT)
        store.write(1, old)
        monkeypatch.setattr(zeb_storage._store, "PIECE_BYTES", 4)
        library = zeb_storage._store._lib

        class InterruptedAtTheThirdPiece:
            """The library, but Ctrl-C comes before the third piece."""

            def __init__(self):
                self.pieces = 0

            def __getattr__(self, name):
                return getattr(library, name)

            def zeb_stream_write(self, *arguments):
                self.pieces += 1
                if self.pieces == 3:
                    raise KeyboardInterrupt
                return library.zeb_stream_write(*arguments)

        monkeypatch.setattr(zeb_storage._store, "_lib", InterruptedAtTheThirdPiece())
        with pytest.raises(KeyboardInterrupt) as raised:
            store.write(1, new)
        monkeypatch.undo()
        [path] = store_dir.iterdir()
        assert path.read_bytes() == new.tobytes()[:8]
        assert raised.value.__notes__ == [
            "bitmap 1 (4 rgb, 5x3) is left incomplete: its file holds 8 of its 45 bytes; "
            "write it again"]
        with pytest.raises(zeb_storage.StorageError, match="its file holds 8 bytes"):
            store.read(1)


@pytest.mark.parametrize("before", ["complete", "longer"])
def test_a_write_is_short_of_whole_from_its_first_byte_to_its_last(store_dir, pixels,
                                                                    monkeypatch, before):
    # Whenever a process could be killed, the file is shorter than the
    # bitmap, so that a killed write is never taken for a whole one.
    old, new = pixels((HEIGHT, WIDTH, 3), seed=1), pixels((HEIGHT, WIDTH, 3), seed=2)
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "rgb", WIDTH, HEIGHT)
        [path] = store_dir.iterdir()
        path.write_bytes(old.tobytes() + (b"tail" if before == "longer" else b""))
        monkeypatch.setattr(zeb_storage._store, "PIECE_BYTES", 4)
        library = zeb_storage._store._lib
        sizes = []

        class Watching:
            """The library, noting the file's size before each piece."""

            def __getattr__(self, name):
                return getattr(library, name)

            def zeb_stream_write(self, *arguments):
                sizes.append(path.stat().st_size)
                return library.zeb_stream_write(*arguments)

        monkeypatch.setattr(zeb_storage._store, "_lib", Watching())
        store.write(1, new)
        monkeypatch.undo()
        assert len(sizes) == 12
        assert max(sizes) < new.nbytes
        assert path.read_bytes() == new.tobytes()


def test_write_replaces_a_longer_file_whole(store_dir, pixels):
    data = pixels((HEIGHT, WIDTH))
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "gray", WIDTH, HEIGHT)
        [path] = store_dir.iterdir()
        path.write_bytes(b"\xff" * (data.nbytes + 9))
        store.write(1, data)
        assert path.read_bytes() == data.tobytes()


def test_a_new_bitmaps_blocks_are_reserved_while_its_size_stays_short(store_dir, pixels,
                                                                      monkeypatch):
    probe = store_dir / "probe"
    with open(probe, "wb") as file:
        reserving = zeb_storage._preallocate.reserve(file.fileno(), 1)
    probe.unlink()
    if not reserving:
        pytest.skip("this file system reserves no blocks ahead (fallocate), so there is "
                    "nothing to see")
    data = pixels((64, 64, 3))
    with zeb_storage.open_store(store_dir) as store:
        store.new(1, "rgb", 64, 64)
        [path] = store_dir.iterdir()
        library = zeb_storage._store._lib
        seen = []

        class Watching:
            """The library, noting the file's size and blocks before each piece."""

            def __getattr__(self, name):
                return getattr(library, name)

            def zeb_stream_write(self, *arguments):
                status = path.stat()
                seen.append((status.st_size, status.st_blocks * 512 >= data.nbytes))
                return library.zeb_stream_write(*arguments)

        monkeypatch.setattr(zeb_storage._store, "_lib", Watching())
        monkeypatch.setattr(zeb_storage._store, "PIECE_BYTES", 4096)
        store.write(1, data)
        monkeypatch.undo()
        assert seen == [(4096 * piece, True) for piece in range(3)]
        assert path.read_bytes() == data.tobytes()
