"""The package's exceptions, and the turning of a call's status into one.

Every failure of a store is a StorageError. Two kinds are also what Python
code catches by habit:

- BitmapNotFoundError, a bitmap id the store does not hold, is a KeyError;
- StorageOSError, a file system that refused (a file or folder that cannot
  be made, opened, cut or deleted), is an OSError with the errno where the
  failure gives one.
"""

from __future__ import annotations

import ctypes
import errno as errnos
import os
import re
from typing import NamedTuple, Optional, Sequence

from . import _library
from . import _logging
from ._reports import Report, report_of, text as _text


class StorageError(Exception):
    """The store could not do what was asked.

    When the library reported, `reports` holds its reports of that call in
    the order made (at most the 64 the library keeps, `report_count` counts
    them all), `status` is the call's status and `status_name` its name
    ("ZEB_REPORTED", ...), and the text is that of the reports. When this
    package refused before asking the library (a bitmap id that is taken, a
    file that does not hold its bitmap's pixel data), `reports` is empty,
    `report_count` 0 and `status` None.
    """

    def __init__(self, message: str, status: Optional[int] = None,
                 reports: Sequence[Report] = (), report_count: int = 0) -> None:
        super().__init__(message)
        self.status = status
        self.status_name = None if status is None else _status_name(status)
        self.reports = tuple(reports)
        self.report_count = report_count

    # The message, whatever KeyError and OSError would make of it.
    def __str__(self) -> str:
        return str(self.args[0]) if self.args else ""


class BitmapNotFoundError(StorageError, KeyError):
    """The store holds no bitmap of that id; `bitmap_id` says which."""

    def __init__(self, message: str, bitmap_id: int, status: Optional[int] = None,
                 reports: Sequence[Report] = (), report_count: int = 0) -> None:
        super().__init__(message, status, reports, report_count)
        self.bitmap_id = bitmap_id


class StorageOSError(StorageError, OSError):
    """The file system refused. `errno` and `strerror` say why where the
    failure gives a reason of the system (None otherwise), `filename` names
    the file or folder where known."""

    def __init__(self, message: str, errno: Optional[int] = None,
                 filename: Optional[str] = None, status: Optional[int] = None,
                 reports: Sequence[Report] = (), report_count: int = 0) -> None:
        super().__init__(message, status, reports, report_count)
        if errno is not None:  # None otherwise, as OSError has it
            self.errno = errno
            self.strerror = os.strerror(errno)
        self.filename = filename


def os_failure(message: str, error: OSError,
               path: str | bytes | None = None) -> StorageOSError:
    """The StorageOSError for an OSError of the package's own file calls."""
    name = os.fsdecode(path) if path is not None else error.filename
    failure = StorageOSError(message, error.errno, None if name is None else str(name))
    failure.__cause__ = error
    return failure


def _status_name(status: int) -> str:
    return _text(_library.lib.zeb_status_name(status))


def latest_reports() -> tuple[list[Report], int]:
    """The reports of this thread's latest call, and how many it made."""
    count = int(_library.lib.zeb_last_report_count())
    reports = []
    record = _library.new_report()
    for index in range(count):
        if _library.lib.zeb_last_report(index, ctypes.byref(record)) != _library.OK:
            break  # beyond those kept
        reports.append(report_of(record))
    return reports, count


_NOT_FOUND = re.compile(r"Bitmap not found \[bitmap=(-?\d+)\]")
# The directory file manager's reason of the system: "... (13)]".
_SYSTEM_REASON = re.compile(r"reason=.*\((\d+)\)\]$")
# The stream's open gives the file functions' error code.
_OPEN_FAILED = re.compile(r"Could not open file \[name=(.*), access=\w+, reason=(\d+)\]$")
# Those codes as errno; the POSIX layer gives the same codes as Windows.
_FILE_FUNCTION_ERRNO = {2: errnos.ENOENT, 3: errnos.ENOENT, 5: errnos.EACCES,
                        32: errnos.EBUSY, 80: errnos.EEXIST, 112: errnos.ENOSPC}


def _system_errno(reports: Sequence[Report]) -> tuple[Optional[int], Optional[str]]:
    for report in reports:
        opened = _OPEN_FAILED.match(report.message)
        if opened:
            return _FILE_FUNCTION_ERRNO.get(int(opened.group(2))), opened.group(1) or None
        reason = _SYSTEM_REASON.search(report.message)
        if reason and os.name != "nt":  # Windows gives its own codes there
            return int(reason.group(1)), None
    return None, None


def error_of(status: int, doing: str) -> Optional[StorageError]:
    """The StorageError for a call's status, None for ZEB_OK. Call it right
    after the call, before any other call into the library on this thread:
    the library keeps the reports of the latest call only. `doing` says
    what the call was for and leads the text."""
    if status == _library.OK:
        _logging.flush()
        return None
    reports, count = latest_reports()
    if reports:
        message = "; ".join(report.message for report in reports)
        if count > len(reports):
            message += f" (and {count - len(reports)} more reports)"
    else:
        message = _status_name(status)
    _logging.flush()
    text = f"{doing}: {message}"
    for report in reports:
        missing = _NOT_FOUND.fullmatch(report.message)
        if missing:
            return BitmapNotFoundError(text, int(missing.group(1)), status, reports, count)
    code, path = _system_errno(reports)
    if code is not None or status in (_library.FILE_MANAGER_FAILED,
                                      _library.DIRECTORY_UNUSABLE):
        return StorageOSError(text, code, path, status, reports, count)
    return StorageError(text, status, reports, count)


def check(status: int, doing: str) -> None:
    """Raises the StorageError of `status`, if any (see error_of)."""
    error = error_of(status, doing)
    if error is not None:
        raise error
