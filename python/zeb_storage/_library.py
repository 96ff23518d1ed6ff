"""Finds and loads the C interface library, and declares its functions.

Where the library is looked for, first found wins:

1. The file that the environment variable ZEB_STORAGE_C_LIBRARY names, and
   nothing else when it is set (for a build tree, or a library elsewhere).
2. The library installed with this package: `cmake --install` writes
   _installed.py with its path relative to the package folder, so that a
   prefix moved as a whole still finds its own library; a distribution's
   package for every architecture has no path there, only the name.
3. The installed library's file name (the Linux soname, the Windows DLL's
   name) through the system's own search: LD_LIBRARY_PATH, the dynamic
   linker's cache and default folders on Linux.

On Windows, a DLL loaded by its full path has its own folder searched for
the DLLs that it needs, which is where the installed zip keeps them.
"""

from __future__ import annotations

import ctypes
import importlib
import os

ENVIRONMENT_VARIABLE = "ZEB_STORAGE_C_LIBRARY"

# Statuses of the C interface.
OK = 0
FILE_MANAGER_FAILED = 2
DIRECTORY_UNUSABLE = 4

NO_BITMAP_ID = -(2**31)
FILE_MODE_WRITE = 0
FILE_MODE_READ = 2


class Report(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_uint32),
        ("message", ctypes.c_char_p),
        ("source_file", ctypes.c_char_p),
        ("line", ctypes.c_int32),
        ("function", ctypes.c_char_p),
        ("component", ctypes.c_char_p),
        ("code", ctypes.c_int32),
    ]


class BitmapInfo(ctypes.Structure):
    _fields_ = [
        ("struct_size", ctypes.c_uint32),
        ("bitmap_id", ctypes.c_int32),
        ("type", ctypes.c_int32),
        ("pixel_width", ctypes.c_int32),
        ("pixel_height", ctypes.c_int32),
        ("resolution_x", ctypes.c_int32),
        ("resolution_y", ctypes.c_int32),
        ("external_id", ctypes.c_int32),
        ("sensitive", ctypes.c_int32),
        ("size", ctypes.c_int32),
        ("size_compressed", ctypes.c_int32),
    ]


FILE_VISITOR = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32,
                                ctypes.c_char_p)

# The library's report sink: (user, report), on the calling thread.
REPORT_SINK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(Report))

_status = ctypes.c_int32
_handle = ctypes.c_void_p
_int32_p = ctypes.POINTER(ctypes.c_int32)
_int64_p = ctypes.POINTER(ctypes.c_int64)
_text_p = ctypes.POINTER(ctypes.c_char_p)

# name: (result, argument types)
_PROTOTYPES = {
    "zeb_status_name": (ctypes.c_char_p, [_status]),
    "zeb_storage_c_version": (ctypes.c_char_p, []),
    "zeb_last_report_count": (ctypes.c_int32, []),
    "zeb_last_report": (_status, [ctypes.c_int32, ctypes.POINTER(Report)]),
    "zeb_storage_open_directory": (_status, [ctypes.c_char_p, ctypes.POINTER(_handle)]),
    "zeb_storage_list_files": (_status, [_handle, FILE_VISITOR, ctypes.c_void_p]),
    "zeb_storage_release": (None, [_handle]),
    "zeb_storage_remove_bitmaps": (_status, [_handle, _int32_p, ctypes.c_int64]),
    "zeb_storage_open_bitmap": (_status, [_handle, ctypes.c_int32, ctypes.c_int32,
                                          ctypes.c_int32, ctypes.POINTER(_handle)]),
    "zeb_storage_open_bitmap_file": (_status, [_handle, ctypes.c_int32, ctypes.c_int32,
                                               _text_p]),
    "zeb_storage_close_bitmap_file": (_status, [_handle, ctypes.c_int32, ctypes.c_int32]),
    "zeb_storage_id_from_name": (_status, [_handle, ctypes.c_char_p, _int32_p]),
    "zeb_storage_new_bitmap": (_status, [_handle, ctypes.POINTER(BitmapInfo)]),
    "zeb_storage_bitmap_recovered": (_status, [_handle, ctypes.c_char_p, ctypes.c_int32]),
    "zeb_storage_get_bitmap_info": (_status, [_handle, ctypes.POINTER(BitmapInfo)]),
    "zeb_stream_size": (_status, [_handle, _int64_p]),
    "zeb_stream_seek": (_status, [_handle, ctypes.c_int64]),
    "zeb_stream_read": (_status, [_handle, ctypes.c_void_p, ctypes.c_int64]),
    "zeb_stream_write": (_status, [_handle, ctypes.c_void_p, ctypes.c_int64]),
    "zeb_stream_close": (_status, [_handle]),
    "zeb_stream_release": (None, [_handle]),
    "zeb_set_report_sink": (_status, [REPORT_SINK, ctypes.c_void_p, ctypes.c_int32]),
}


def new_report() -> Report:
    """A zeb_report for the library to fill, carrying its size."""
    return Report(struct_size=ctypes.sizeof(Report))


def new_info(**fields: int) -> BitmapInfo:
    """A zeb_bitmap_info carrying its size, with these fields, the others
    zero."""
    return BitmapInfo(struct_size=ctypes.sizeof(BitmapInfo), **fields)


def _candidates() -> list[tuple[str, str]]:
    """The places to try, in order, each with how it was found."""
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        return [(named, ENVIRONMENT_VARIABLE)]
    try:
        # Written by the install only, so looked up by name.
        installed = importlib.import_module(f"{__package__}._installed")
    except ImportError:
        return []
    by_name = [(installed.LIBRARY_NAME, "the system's library search")]
    if installed.LIBRARY_RELATIVE is None:
        return by_name
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.normpath(os.path.join(here, installed.LIBRARY_RELATIVE))
    return [(beside, "installed with the package")] + by_name


def _load() -> tuple[ctypes.CDLL, str]:
    tried: list[str] = []
    for place, how in _candidates():
        try:
            return ctypes.CDLL(place), place
        except OSError as error:
            tried.append(f"{place} ({how}): {error}")
    if not tried:
        tried.append("no installed library is known to this copy of the package")
    raise ImportError(
        "zeb_storage cannot load the Zeb.Storage C interface library; tried "
        + "; ".join(tried)
        + f". Set {ENVIRONMENT_VARIABLE} to the library's path.")


def _declare(library: ctypes.CDLL) -> None:
    for name, (result, arguments) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments


lib, path = _load()
_declare(lib)
