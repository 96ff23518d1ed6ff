"""Store: the bitmaps of one folder, through the C interface library."""

import collections
import ctypes
import numbers
import os
import threading
import weakref

import numpy

from . import _description
from . import _errors
from . import _library
from . import _types
from ._errors import StorageError

_lib = _library.lib

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1

# What one call into the library moves. The pixels go straight between the
# array and the file, so the size costs no memory; it bounds how long a
# read or write runs before Python can act on a signal (Ctrl-C).
PIECE_BYTES = 8 << 20

SkippedFile = collections.namedtuple("SkippedFile", "name error")
SkippedFile.__doc__ = """A file of the store's folder that open_store did
not recover: its name, and a StorageError that says why."""

# The zeb tool's lock file, which it keeps in the store's folder.
_TOOL_LOCK_FILE = b".zeb-lock"

# One file of the listing, as the library's visitor hands it over.
_Listed = collections.namedtuple("_Listed", "file_id name")


def _int32(value, what):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    value = int(value)
    if not INT32_MIN <= value <= INT32_MAX:
        raise ValueError(f"{what} {value} is outside the 32-bit range "
                         f"{INT32_MIN} to {INT32_MAX}")
    return value


def _count(value, what):
    value = _int32(value, what)
    if value < 0:
        raise ValueError(f"{what} {value} is negative")
    return value


def _resolution(value):
    if isinstance(value, tuple):
        if len(value) != 2:
            raise ValueError(f"resolution {value!r} must be one int or a pair (x, y)")
        return _count(value[0], "resolution x"), _count(value[1], "resolution y")
    both = _count(value, "resolution")
    return both, both


def _check_array(array, bitmap, name, writable):
    """Refuses an array that is not exactly what `bitmap` takes."""
    if not isinstance(array, numpy.ndarray):
        raise TypeError(f"{name} must be a numpy.ndarray, not {type(array).__name__}")
    if array.dtype != _types.PIXEL_DTYPE:
        raise TypeError(f"{name} has dtype {array.dtype}; {bitmap} takes "
                        f"{_types.PIXEL_DTYPE}")
    if array.shape != bitmap.shape:
        raise ValueError(f"{name} has shape {array.shape}; {bitmap} takes "
                         f"{bitmap.shape}")
    if not array.flags.c_contiguous:
        order = "in Fortran order" if array.flags.f_contiguous else "not contiguous"
        raise ValueError(f"{name} is {order}; {bitmap} takes a C-ordered array "
                         f"(numpy.ascontiguousarray makes one)")
    if writable and not array.flags.writeable:
        raise ValueError(f"{name} is read-only")


def _transfer(function, stream, array, nbytes, doing, done):
    """Moves the array's bytes in pieces; done[0] counts those moved."""
    base = array.ctypes.data
    while done[0] < nbytes:
        piece = min(PIECE_BYTES, nbytes - done[0])
        _errors.check(function(stream, base + done[0], piece), doing)
        done[0] += piece


class _Stream:
    """A stream of the library on one bitmap, closed and released on every
    way out of the `with`."""

    def __init__(self, storage, bitmap_id, write, doing):
        self._doing = doing
        self.handle = ctypes.c_void_p()
        status = _lib.zeb_storage_open_bitmap(storage, bitmap_id, 0 if write else 1,
                                              1 if write else 0,
                                              ctypes.byref(self.handle))
        error = _errors.error_of(status, doing)
        if error is not None:
            self._finish(error)
            raise error

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        self._finish(error)

    def size(self):
        size = ctypes.c_int64()
        _errors.check(_lib.zeb_stream_size(self.handle, ctypes.byref(size)), self._doing)
        return size.value

    def _finish(self, error):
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


class Store:
    """The bitmaps of one folder. Made by open_store; use it in a `with`, or
    call close(). One store may be used from several threads."""

    def __init__(self, handle, directory):
        self._handle = handle
        self.directory = directory
        self._ids = {}  # bitmap id -> the file it was recovered from, or None
        self._skipped = []
        self._lock = threading.RLock()
        self._release = weakref.finalize(self, _lib.zeb_storage_release, handle)

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        self.close()

    def __repr__(self):
        state = "closed" if self.closed else f"{len(self._ids)} bitmaps"
        return f"<zeb_storage.Store {self.directory!r}, {state}>"

    @property
    def closed(self):
        return not self._release.alive

    def close(self):
        """Gives the library's storage back; the files stay. Closing twice
        does nothing; any other use after close raises ValueError."""
        with self._lock:
            self._release()

    @property
    def skipped_files(self):
        """The files of the folder that open_store did not recover, as
        SkippedFile (name, error) pairs: files that are no bitmap files, and
        a second file of a bitmap id recovered from an earlier one."""
        return tuple(self._skipped)

    def _storage(self):
        if self.closed:
            raise ValueError(f"the store {self.directory!r} is closed")
        return self._handle

    def _recover(self):
        listed = []
        failures = []

        def visit(user, file_id, name):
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

    def _recover_file(self, entry):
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

    def _describe(self, bitmap_id, doing):
        info = _library.BitmapInfo(struct_size=ctypes.sizeof(_library.BitmapInfo),
                                   bitmap_id=bitmap_id)
        _errors.check(_lib.zeb_storage_get_bitmap_info(self._storage(),
                                                       ctypes.byref(info)), doing)
        return _description.from_info(info)

    def info(self, bitmap_id):
        """The description of one bitmap, as a Bitmap."""
        bitmap_id = _int32(bitmap_id, "bitmap id")
        with self._lock:
            return self._describe(bitmap_id, f"describing bitmap {bitmap_id}")

    def bitmaps(self):
        """Every bitmap of the store, as Bitmap descriptions sorted by id."""
        with self._lock:
            return [self._describe(bitmap_id, f"describing bitmap {bitmap_id}")
                    for bitmap_id in sorted(self._ids)]

    def new(self, bitmap_id, type, width, height, resolution=0, sensitive=False):
        """Registers a new bitmap and creates its (empty) file; returns its
        Bitmap description. `type` is a BitmapType, its number or its name;
        `resolution` one int for both directions or a pair (x, y). An id
        that the store holds is refused: remove the bitmap first."""
        kind = _types.bitmap_type(type)
        bitmap_id = _int32(bitmap_id, "bitmap id")
        width = _count(width, "width")
        height = _count(height, "height")
        resolution_x, resolution_y = _resolution(resolution)
        info = _library.BitmapInfo(struct_size=ctypes.sizeof(_library.BitmapInfo),
                                   bitmap_id=bitmap_id, type=int(kind), pixel_width=width,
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

    def _bitmap_path(self, bitmap_id, doing):
        """The path of the bitmap's file and None, or None and the error."""
        storage = self._storage()
        path = ctypes.c_char_p()
        status = _lib.zeb_storage_open_bitmap_file(storage, bitmap_id,
                                                   _library.FILE_MODE_WRITE,
                                                   ctypes.byref(path))
        error = _errors.error_of(status, doing)
        name = path.value
        closing = _errors.error_of(
            _lib.zeb_storage_close_bitmap_file(storage, bitmap_id, _library.FILE_MODE_WRITE),
            doing)
        if error is None:
            return name, closing
        if closing is not None:
            error.add_note(f"then {closing}")
        return None, error

    def _undo_new(self, bitmap_id, error):
        # The library registers the bitmap even when its file could not be
        # made; a new() that failed leaves nothing registered.
        probe = _library.BitmapInfo(struct_size=ctypes.sizeof(_library.BitmapInfo),
                                    bitmap_id=bitmap_id)
        if _lib.zeb_storage_get_bitmap_info(self._handle, ctypes.byref(probe)) != _library.OK:
            return
        ids = (ctypes.c_int32 * 1)(bitmap_id)
        undo = _errors.error_of(_lib.zeb_storage_remove_bitmaps(self._handle, ids, 1),
                                f"removing bitmap {bitmap_id} again")
        if undo is not None:
            error.add_note(f"then {undo}")

    def remove(self, *bitmap_ids):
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

    def _layout(self, bitmap, doing):
        if not bitmap.known_type:
            raise StorageError(f"{doing}: type {bitmap.type} has no pixel layout")
        if bitmap.nbytes > INT32_MAX:
            raise StorageError(f"{doing}: its {bitmap.nbytes} bytes are more than a "
                               f"stream of the library takes ({INT32_MAX})")

    def read(self, bitmap_id, out=None):
        """The bitmap's pixels as a numpy array (see BitmapType for the
        shapes), read straight from the file into it. With `out`, into that
        array, which must have exactly the bitmap's shape, dtype uint8, C
        order and be writeable; returns it."""
        bitmap_id = _int32(bitmap_id, "bitmap id")
        doing = f"reading bitmap {bitmap_id}"
        with self._lock:
            bitmap = self._describe(bitmap_id, doing)
            self._layout(bitmap, doing)
            if out is None:
                out = numpy.empty(bitmap.shape, dtype=_types.PIXEL_DTYPE)
            else:
                _check_array(out, bitmap, "out", writable=True)
            stream = _Stream(self._storage(), bitmap_id, False, doing)
        with stream:
            size = stream.size()
            if size != bitmap.nbytes:
                raise StorageError(f"{doing}: its file holds {size} bytes, but {bitmap} "
                                   f"takes {bitmap.nbytes}")
            _transfer(_lib.zeb_stream_read, stream.handle, out, bitmap.nbytes, doing, [0])
        return out

    def write(self, bitmap_id, array):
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
            self._layout(bitmap, doing)
            _check_array(array, bitmap, "array", writable=False)
            path, error = self._bitmap_path(bitmap_id, doing)
            if error is not None:
                raise error
            # Cut one byte short first: until the last byte is written the
            # file is visibly incomplete, so a write stopped at any point
            # never leaves one of the right length holding old and new
            # pixels. Writing over the old pixels then costs no more than
            # tofile, where emptying the file first would free and allocate
            # every block again. Windows refuses the cut itself while
            # another process has the file open, and the stream's own share
            # mode would refuse it once open; elsewhere the stream's open
            # makes that check.
            if os.name == "nt":
                self._shorten(path, bitmap.nbytes, doing)
            stream = _Stream(self._storage(), bitmap_id, True, doing)
            if os.name != "nt":
                try:
                    self._shorten(path, bitmap.nbytes, doing)
                except BaseException as error:
                    stream._finish(error)
                    raise
        written = [0]
        try:
            with stream:
                _transfer(_lib.zeb_stream_write, stream.handle, array, bitmap.nbytes,
                          doing, written)
        except BaseException as error:
            if written[0] < bitmap.nbytes:
                self._cut(path, written[0], bitmap, error)
            raise

    @staticmethod
    def _shorten(path, length, doing):
        try:
            if length > 0 and os.stat(path).st_size >= length:
                os.truncate(path, length - 1)
        except OSError as error:
            raise StorageError(f"{doing}: cannot cut its file {os.fsdecode(path)!r} short "
                               f"before writing it: {error.strerror}; the bitmap is "
                               f"unchanged") from error

    @staticmethod
    def _cut(path, length, bitmap, error):
        try:
            os.truncate(path, length)
        except OSError as failure:
            error.add_note(f"{bitmap} may hold part of a piece after its first {length} bytes: "
                           f"its file could not be cut there ({failure.strerror})")
            return
        error.add_note(f"{bitmap} is left incomplete: its file holds {length} of its "
                       f"{bitmap.nbytes} bytes; write it again")


def open_store(directory):
    """Opens the store of bitmaps in the folder `directory` (str, bytes or
    path-like), over the library's directory file manager, and recovers every
    bitmap file in it; the files it cannot recover are in skipped_files."""
    name = os.fsdecode(directory)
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
