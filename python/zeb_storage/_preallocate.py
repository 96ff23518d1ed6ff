"""Reserving a file's blocks before its pixels are written, as numpy's
tofile does: the file system then lays the file out in one go instead of
growing it piece by piece.

The file's size stays as it is (FALLOC_FL_KEEP_SIZE): a bitmap whose
pixels are not all written keeps a file shorter than its pixel data, which
is how the store and the zeb tool tell that it is incomplete.
"""

from __future__ import annotations

import ctypes
import sys
from typing import Any, Optional

_KEEP_SIZE = 0x01  # FALLOC_FL_KEEP_SIZE of <linux/falloc.h>


def _fallocate() -> Optional[Any]:
    if not sys.platform.startswith("linux"):
        return None
    function = getattr(ctypes.CDLL(None, use_errno=True), "fallocate", None)
    if function is None:
        return None
    function.restype = ctypes.c_int
    function.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int64, ctypes.c_int64]
    return function


_FALLOCATE = _fallocate()


def reserve(fd: int, length: int) -> bool:
    """Reserves the first `length` bytes of the open file `fd`, its size
    unchanged. Only a hint: False where the system or the file system
    cannot (the write that follows then allocates as it goes, and a file
    system that is full fails that write)."""
    if _FALLOCATE is None or length <= 0:
        return False
    return bool(_FALLOCATE(fd, _KEEP_SIZE, 0, length) == 0)
