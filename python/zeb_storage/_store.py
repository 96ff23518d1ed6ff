"""Store: the bitmaps of one folder, through the C interface library."""

from __future__ import annotations

import ctypes
import numbers
import os
import threading
import weakref
from collections.abc import Iterator, Mapping
from typing import Any, Callable, NamedTuple, Optional, Union

import numpy
import numpy.typing

from . import _description
from . import _errors
from . import _library
from . import _preallocate
from . import _types
from ._description import Bitmap
from ._errors import BitmapNotFoundError, StorageError

_lib = _library.lib

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1

# What one call into the library moves. The pixels go straight between the
# array and the file, so the size costs no memory; it bounds how long a
# read or write runs before Python can act on a signal (Ctrl-C).
PIECE_BYTES = 8 << 20

# A folder as open_store takes it.
PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
# What a bitmap's pixels are.
Pixels = numpy.typing.NDArray[numpy.uint8]


class SkippedFile(NamedTuple):
    """A file of the store's folder that open_store did not recover: its
    name, and a StorageError that says why."""

    name: str
    error: StorageError


# The zeb tool's lock file, which it keeps in the store's folder.
_TOOL_LOCK_FILE = b".zeb-lock"


class _Listed(NamedTuple):
    """One file of the listing, as the library's visitor hands it over."""

    file_id: int
    name: bytes


def _int32(value: object, what: str) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    number = int(value)
    if not INT32_MIN <= number <= INT32_MAX:
        raise ValueError(f"{what} {number} is outside the 32-bit range "
                         f"{INT32_MIN} to {INT32_MAX}")
    return number


def _count(value: object, what: str) -> int:
    number = _int32(value, what)
    if number < 0:
        raise ValueError(f"{what} {number} is negative")
    return number


def _resolution(value: Union[int, tuple[int, int]]) -> tuple[int, int]:
    if isinstance(value, tuple):
        if len(value) != 2:
            raise ValueError(f"resolution {value!r} must be one int or a pair (x, y)")
        return _count(value[0], "resolution x"), _count(value[1], "resolution y")
    both = _count(value, "resolution")
    return both, both


def _check_array(array: object, shape: tuple[int, ...], what: str, name: str,
                 writable: bool) -> Pixels:
    """Refuses an array that is not exactly what `what` (a bitmap, or rows
    of one) takes: `shape`, uint8, C order."""
    if not isinstance(array, numpy.ndarray):
        raise TypeError(f"{name} must be a numpy.ndarray, not {type(array).__name__}")
    if array.dtype != _types.PIXEL_DTYPE:
        raise TypeError(f"{name} has dtype {array.dtype}; {what} takes "
                        f"{_types.PIXEL_DTYPE}")
    if array.shape != shape:
        raise ValueError(f"{name} has shape {array.shape}; {what} takes {shape}")
    if not array.flags.c_contiguous:
        order = "in Fortran order" if array.flags.f_contiguous else "not contiguous"
        raise ValueError(f"{name} is {order}; {what} takes a C-ordered array "
                         f"(numpy.ascontiguousarray makes one)")
    if writable and not array.flags.writeable:
        raise ValueError(f"{name} is read-only")
    checked: Pixels = array
    return checked


def _rows(rows: Optional[slice], bitmap: Bitmap) -> tuple[int, int]:
    """The first row and the count of rows that `rows` picks."""
    if rows is None:
        return 0, bitmap.height
    if not isinstance(rows, slice):
        raise TypeError(f"rows must be a slice, not {type(rows).__name__}")
    start, stop, step = rows.indices(bitmap.height)
    if step != 1:
        raise ValueError(f"rows {rows!r} must be a slice of step 1: the rows are read "
                         f"from the file in one run")
    return start, max(0, stop - start)


def _transfer(function: Callable[..., int], stream: ctypes.c_void_p, array: Pixels,
              nbytes: int, doing: str, done: list[int]) -> None:
    """Moves the array's bytes in pieces; done[0] counts those moved."""
    base = array.ctypes.data
    while done[0] < nbytes:
        piece = min(PIECE_BYTES, nbytes - done[0])
        _errors.check(function(stream, base + done[0], piece), doing)
        done[0] += piece


class _Stream:
    """A stream of the library on one bitmap, closed and released on every
    way out of the `with`."""

    def __init__(self, storage: ctypes.c_void_p, bitmap_id: int, write: bool,
                 doing: str) -> None:
        self._doing = doing
        self.handle = ctypes.c_void_p()
        status = _lib.zeb_storage_open_bitmap(storage, bitmap_id, 0 if write else 1,
                                              1 if write else 0,
                                              ctypes.byref(self.handle))
        error = _errors.error_of(status, doing)
        if error is not None:
            self._finish(error)
            raise error

    def __enter__(self) -> _Stream:
        return self

    def __exit__(self, kind: object, error: Optional[BaseException], trace: object) -> None:
        self._finish(error)

    def size(self) -> int:
        size = ctypes.c_int64()
        _errors.check(_lib.zeb_stream_size(self.handle, ctypes.byref(size)), self._doing)
        return size.value

    def seek(self, position: int) -> None:
        _errors.check(_lib.zeb_stream_seek(self.handle, position), self._doing)

    def _finish(self, error: Optional[BaseException]) -> None:
        # The file goes back to the file manager even when opening it
        # failed half way; a failure of that is told, never hidden.
        if not self.handle:
            return
        closing = _errors.error_of(_lib.zeb_stream_close(self.handle),
                                   self._doing + ", closing")
        _lib.zeb_stream_release(self.handle)
        self.handle = ctypes.c_void_p()
        if closing is None:
            return
        if error is None:
            raise closing
        error.add_note(f"then {closing}")


class Store(Mapping[int, Bitmap]):
    """The bitmaps of one folder, and a read-only mapping of their ids to
    their descriptions: `len(store)`, `17 in store`, iteration in id order,
    `store[17]` (a KeyError for an id it does not hold). Made by
    open_store; use it in a `with`, or call close(). One store may be used
    from several threads."""

    def __init__(self, handle: ctypes.c_void_p, directory: str) -> None:
        self._handle = handle
        self.directory = directory
        self._ids: dict[int, str | None] = {}  # id -> the file recovered, or None
        self._skipped: list[SkippedFile] = []
        self._lock = threading.RLock()
        self._release = weakref.finalize(self, _lib.zeb_storage_release, handle)

    def __enter__(self) -> Store:
        return self

    def __exit__(self, kind: object, error: object, trace: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"{len(self._ids)} bitmaps"
        return f"<zeb_storage.Store {self.directory!r}, {state}>"

    # A store is itself, not the bitmaps it holds just now.
    def __eq__(self, other: object) -> bool:
        return self is other

    def __hash__(self) -> int:
        return id(self)

    def __len__(self) -> int:
        with self._lock:
            self._storage()
            return len(self._ids)

    def __iter__(self) -> Iterator[int]:
        with self._lock:
            self._storage()
            return iter(sorted(self._ids))

    def __contains__(self, bitmap_id: object) -> bool:
        with self._lock:
            self._storage()
            return bitmap_id in self._ids

    def __getitem__(self, bitmap_id: int) -> Bitmap:
        if isinstance(bitmap_id, bool) or not isinstance(bitmap_id, numbers.Integral):
            raise TypeError(f"a bitmap id is an int, not {type(bitmap_id).__name__}")
        if not INT32_MIN <= bitmap_id <= INT32_MAX:
            raise BitmapNotFoundError(f"describing bitmap {bitmap_id}: no such id "
                                      f"(ids are 32-bit)", int(bitmap_id))
        return self.info(bitmap_id)

    @property
    def closed(self) -> bool:
        return not self._release.alive

    def close(self) -> None:
        """Gives the library's storage back; the files stay. Closing twice
        does nothing; any other use after close raises ValueError."""
        with self._lock:
            self._release()

    @property
    def skipped_files(self) -> tuple[SkippedFile, ...]:
        """The files of the folder that open_store did not recover, as
        SkippedFile (name, error) pairs: files that are no bitmap files, and
        a second file of a bitmap id recovered from an earlier one."""
        return tuple(self._skipped)

    def _storage(self) -> ctypes.c_void_p:
        if self.closed:
            raise ValueError(f"the store {self.directory!r} is closed")
        return self._handle

    def _recover(self) -> None:
        listed: list[_Listed] = []
        failures: list[BaseException] = []

        def visit(user: Any, file_id: int, name: bytes) -> int:
            # Nothing may leave a callback of the library: an exception is
            # kept, the listing stopped, and the exception raised below.
            try:
                listed.append(_Listed(file_id, name))
                return 0
            except BaseException as error:  # raised again after the listing
                failures.append(error)
                return 1

        visitor = _library.FILE_VISITOR(visit)
        status = _lib.zeb_storage_list_files(self._storage(), visitor, None)
        if failures:
            raise failures[0]
        _errors.check(status, f"listing the files of {self.directory!r}")
        for entry in listed:
            self._recover_file(entry)

    def _recover_file(self, entry: _Listed) -> None:
        if entry.name == _TOOL_LOCK_FILE:
            return
        storage = self._storage()
        name = os.fsdecode(entry.name)
        found = ctypes.c_int32()
        _errors.check(_lib.zeb_storage_id_from_name(storage, entry.name,
                                                    ctypes.byref(found)),
                      f"reading the name {name!r}")
        bitmap_id = found.value
        if bitmap_id in self._ids:
            # Recovering it would replace the bitmap of the earlier file.
            first = self._ids[bitmap_id]
            if bitmap_id == _library.NO_BITMAP_ID:
                why = (f"either no bitmap file name, or a second file of bitmap "
                       f"{bitmap_id}, which {first!r} holds")
            else:
                why = f"a second file of bitmap {bitmap_id}, which {first!r} holds"
            self._skipped.append(SkippedFile(name, StorageError(f"not recovered: {why}")))
            return
        status = _lib.zeb_storage_bitmap_recovered(storage, entry.name, entry.file_id)
        error = _errors.error_of(status, f"recovering {name!r}")
        if error is not None:
            self._skipped.append(SkippedFile(name, error))
            return
        self._ids[bitmap_id] = name

    def _describe(self, bitmap_id: int, doing: str) -> Bitmap:
        info = _library.new_info(bitmap_id=bitmap_id)
        _errors.check(_lib.zeb_storage_get_bitmap_info(self._storage(),
                                                       ctypes.byref(info)), doing)
        return _description.from_info(info)

    def info(self, bitmap_id: int) -> Bitmap:
        """The description of one bitmap, as a Bitmap."""
        bitmap_id = _int32(bitmap_id, "bitmap id")
        with self._lock:
            return self._describe(bitmap_id, f"describing bitmap {bitmap_id}")

    def bitmaps(self) -> list[Bitmap]:
        """Every bitmap of the store, as Bitmap descriptions sorted by id."""
        with self._lock:
            return [self._describe(bitmap_id, f"describing bitmap {bitmap_id}")
                    for bitmap_id in sorted(self._ids)]

    def new(self, bitmap_id: int, type: _types.TypeLike, width: int, height: int,
            resolution: Union[int, tuple[int, int]] = 0, sensitive: bool = False) -> Bitmap:
        """Registers a new bitmap and creates its (empty) file; returns its
        Bitmap description. `type` is a BitmapType, its number, its name
        ("c_cmyk") or the zeb tool's number and name ("6 mkro");
        `resolution` one int for both directions or a pair (x, y). An id
        that the store holds is refused: remove the bitmap first."""
        kind = _types.bitmap_type(type)
        bitmap_id = _int32(bitmap_id, "bitmap id")
        width = _count(width, "width")
        height = _count(height, "height")
        resolution_x, resolution_y = _resolution(resolution)
        info = _library.new_info(bitmap_id=bitmap_id, type=int(kind), pixel_width=width,
                                 pixel_height=height, resolution_x=resolution_x,
                                 resolution_y=resolution_y, sensitive=1 if sensitive else 0)
        bitmap = _description.from_info(info)
        with self._lock:
            storage = self._storage()
            if bitmap_id in self._ids:
                raise StorageError(f"creating {bitmap}: bitmap {bitmap_id} exists already; "
                                   f"remove it first")
            status = _lib.zeb_storage_new_bitmap(storage, ctypes.byref(info))
            error = _errors.error_of(status, f"creating {bitmap}")
            if error is not None:
                self._undo_new(bitmap_id, error)
                raise error
            self._ids[bitmap_id] = None
        return bitmap

    def _bitmap_path(self, bitmap_id: int, mode: int,
                     doing: str) -> tuple[Optional[bytes], Optional[StorageError]]:
        """The path of the bitmap's file and None, or None and the error."""
        storage = self._storage()
        path = ctypes.c_char_p()
        status = _lib.zeb_storage_open_bitmap_file(storage, bitmap_id, mode,
                                                   ctypes.byref(path))
        error = _errors.error_of(status, doing)
        name = path.value
        closing = _errors.error_of(
            _lib.zeb_storage_close_bitmap_file(storage, bitmap_id, mode), doing)
        if error is None:
            return name, closing
        if closing is not None:
            error.add_note(f"then {closing}")
        return None, error

    def _file_size(self, bitmap_id: int) -> tuple[bytes, Optional[int], str]:
        """The bitmap's file: its path, and its size or None and why not."""
        doing = f"looking at the file of bitmap {bitmap_id}"
        with self._lock:
            path, error = self._bitmap_path(bitmap_id, _library.FILE_MODE_READ, doing)
        if error is not None or path is None:
            return b"", None, str(error)
        try:
            return path, os.stat(path).st_size, ""
        except OSError as failure:
            return path, None, failure.strerror or str(failure)

    def _undo_new(self, bitmap_id: int, error: StorageError) -> None:
        # The library registers the bitmap even when its file could not be
        # made; a new() that failed leaves nothing registered.
        probe = _library.new_info(bitmap_id=bitmap_id)
        if _errors.error_of(_lib.zeb_storage_get_bitmap_info(self._handle, ctypes.byref(probe)),
                            "") is not None:
            return
        ids = (ctypes.c_int32 * 1)(bitmap_id)
        undo = _errors.error_of(_lib.zeb_storage_remove_bitmaps(self._handle, ids, 1),
                                f"removing bitmap {bitmap_id} again")
        if undo is not None:
            error.add_note(f"then {undo}")

    def remove(self, *bitmap_ids: int) -> None:
        """Removes the bitmaps and deletes their files. Those that the store
        holds are removed even when others are not found; the error then
        names the others."""
        ids = [_int32(bitmap_id, "bitmap id") for bitmap_id in bitmap_ids]
        array = (ctypes.c_int32 * len(ids))(*ids)
        doing = "removing " + ", ".join(f"bitmap {bitmap_id}" for bitmap_id in ids)
        with self._lock:
            # A file that could not be deleted is reported by the library
            # (ZEB_FILE_MANAGER_FAILED); the bitmap is removed all the same.
            status = _lib.zeb_storage_remove_bitmaps(self._storage(), array, len(ids))
            error = _errors.error_of(status, doing)
            for bitmap_id in ids:
                self._ids.pop(bitmap_id, None)
        if error is not None:
            raise error

    def _layout(self, bitmap: Bitmap, doing: str) -> tuple[tuple[int, ...], int]:
        """The bitmap's array shape and byte count, or the error of why it
        has none."""
        if not bitmap.known_type:
            raise StorageError(f"{doing}: type {bitmap.type} has no pixel layout")
        shape, nbytes = bitmap.shape, bitmap.nbytes
        if shape is None or nbytes is None:
            with self._lock:
                name = self._ids.get(bitmap.id)
            source = f", from the file name {name}" if name else ""
            raise StorageError(f"{doing}: bitmap {bitmap.id} ({bitmap.type_description}, "
                               f"{bitmap.width}x{bitmap.height}{source}) has a negative "
                               f"size and holds no pixel data")
        if nbytes > INT32_MAX:
            raise StorageError(f"{doing}: its {nbytes} bytes are more than a "
                               f"stream of the library takes ({INT32_MAX})")
        return shape, nbytes

    def read(self, bitmap_id: int, out: Optional[Pixels] = None,
             rows: Optional[slice] = None) -> Pixels:
        """The bitmap's pixels as a numpy array (see BitmapType for the
        shapes), read straight from the file into it. With `out`, into that
        array, which must have exactly the shape of what is read, dtype
        uint8, C order and be writeable; returns it.

        With `rows` (a slice of step 1, as `pixels[a:b]` takes), only those
        rows are read, from their place in the file: the array holds them
        alone, so a part of a large bitmap costs the memory of the part."""
        bitmap_id = _int32(bitmap_id, "bitmap id")
        doing = f"reading bitmap {bitmap_id}"
        with self._lock:
            bitmap = self._describe(bitmap_id, doing)
            shape, nbytes = self._layout(bitmap, doing)
            first, count = _rows(rows, bitmap)
            row_bytes = bitmap.row_bytes or 0
            wanted = (count,) + shape[1:]
            what = str(bitmap) if rows is None else \
                f"rows {first} to {first + count} of {bitmap}"
            if out is None:
                out = numpy.empty(wanted, dtype=_types.PIXEL_DTYPE)
            else:
                out = _check_array(out, wanted, what, "out", writable=True)
            stream = _Stream(self._storage(), bitmap_id, False, doing)
        with stream:
            size = stream.size()
            if size != nbytes:
                raise StorageError(f"{doing}: its file holds {size} bytes, but {bitmap} "
                                   f"takes {nbytes}")
            if first > 0 and count > 0:
                stream.seek(first * row_bytes)
            _transfer(_lib.zeb_stream_read, stream.handle, out, count * row_bytes, doing,
                      [0])
        return out

    def write(self, bitmap_id: int, array: Pixels) -> None:
        """Writes the array as the bitmap's pixels. The array must have
        exactly the bitmap's shape, dtype uint8 and C order; anything else is
        refused before the file is touched.

        Once the library's write stream holds the file (so that a bitmap
        another process reads is refused, unchanged), the file is cut one
        byte short of the pixels, if it is not shorter already, and the
        pixels go over the old ones; the last byte makes it whole. A write
        that fails, is interrupted or whose process is killed half way
        therefore leaves a file shorter than the bitmap, which read() and
        the zeb tool refuse as incomplete; the error says so."""
        bitmap_id = _int32(bitmap_id, "bitmap id")
        doing = f"writing bitmap {bitmap_id}"
        with self._lock:
            bitmap = self._describe(bitmap_id, doing)
            shape, nbytes = self._layout(bitmap, doing)
            _check_array(array, shape, str(bitmap), "array", writable=False)
            path, error = self._bitmap_path(bitmap_id, _library.FILE_MODE_WRITE, doing)
            if error is not None:
                raise error
            assert path is not None
            # Cut one byte short first: until the last byte is written the
            # file is visibly incomplete, so a write stopped at any point
            # never leaves one of the right length holding old and new
            # pixels. Writing over the old pixels then costs no more than
            # an in-place write, where emptying the file first would free
            # and allocate every block again. Windows refuses the cut itself
            # while another process has the file open, and the stream's own
            # share mode would refuse it once open; elsewhere the stream's
            # open makes that check.
            if os.name == "nt":
                self._prepare(path, nbytes, doing)
            stream = _Stream(self._storage(), bitmap_id, True, doing)
            if os.name != "nt":
                try:
                    self._prepare(path, nbytes, doing)
                except BaseException as failure:
                    stream._finish(failure)
                    raise
        written = [0]
        try:
            with stream:
                _transfer(_lib.zeb_stream_write, stream.handle, array, nbytes, doing,
                          written)
        except BaseException as failure:
            if written[0] < nbytes:
                self._cut(path, written[0], bitmap, nbytes, failure)
            raise

    @staticmethod
    def _prepare(path: bytes, length: int, doing: str) -> None:
        """Cuts the file one byte short of `length`, if it is not shorter,
        or else reserves its blocks (its size staying short: see
        _preallocate)."""
        if length <= 0:
            return
        try:
            fd = os.open(path, os.O_WRONLY | getattr(os, "O_CLOEXEC", 0)
                         | getattr(os, "O_BINARY", 0))
            try:
                if os.fstat(fd).st_size >= length:
                    os.ftruncate(fd, length - 1)  # its blocks stay
                else:
                    _preallocate.reserve(fd, length)
            finally:
                os.close(fd)
        except OSError as error:
            raise _errors.os_failure(
                f"{doing}: cannot cut its file {os.fsdecode(path)!r} short before "
                f"writing it: {error.strerror}; the bitmap is unchanged", error,
                path) from error

    @staticmethod
    def _cut(path: bytes, length: int, bitmap: Bitmap, nbytes: int,
             error: BaseException) -> None:
        try:
            os.truncate(path, length)
        except OSError as failure:
            error.add_note(f"{bitmap} may hold part of a piece after its first {length} bytes: "
                           f"its file could not be cut there ({failure.strerror})")
            return
        error.add_note(f"{bitmap} is left incomplete: its file holds {length} of its "
                       f"{nbytes} bytes; write it again")


def open_store(directory: PathLike, create: bool = False) -> Store:
    """Opens the store of bitmaps in the folder `directory` (str, bytes or
    path-like), over the library's directory file manager, and recovers every
    bitmap file in it; the files it cannot recover are in skipped_files.
    With create=True a folder that does not exist is made first (with the
    folders above it), as `zeb new` does; without, it is an error."""
    name = os.fsdecode(directory)
    if create:
        try:
            os.makedirs(directory, exist_ok=True)
        except OSError as refused:
            raise _errors.os_failure(f"creating the store {name!r}: {refused.strerror}",
                                     refused, name) from refused
    handle = ctypes.c_void_p()
    status = _lib.zeb_storage_open_directory(os.fsencode(directory), ctypes.byref(handle))
    error = _errors.error_of(status, f"opening the store {name!r}")
    if error is not None:
        _lib.zeb_storage_release(handle)
        raise error
    store = Store(handle, name)
    try:
        store._recover()
    except BaseException:
        store.close()
        raise
    return store
