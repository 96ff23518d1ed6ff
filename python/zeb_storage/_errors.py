"""StorageError, and the turning of a call's status into one."""

import collections
import ctypes

from . import _library

Report = collections.namedtuple(
    "Report", "message source_file line function component code")
Report.__doc__ = """One report of the library: its text, where it was made
(source file, line, qualified function name), its component and code."""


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

    def __init__(self, message, status=None, reports=(), report_count=0):
        super().__init__(message)
        self.status = status
        self.status_name = None if status is None else _status_name(status)
        self.reports = tuple(reports)
        self.report_count = report_count


def _text(value):
    # A file name in a message may be any bytes: what is not UTF-8 stays
    # visible as an escape rather than failing or being lost.
    if value is None:
        return ""
    return value.decode("utf-8", "backslashreplace")


def _status_name(status):
    return _text(_library.lib.zeb_status_name(status))


def latest_reports():
    """The reports of this thread's latest call, and how many it made."""
    count = _library.lib.zeb_last_report_count()
    reports = []
    report = _library.Report(struct_size=ctypes.sizeof(_library.Report))
    for index in range(count):
        if _library.lib.zeb_last_report(index, ctypes.byref(report)) != _library.OK:
            break  # beyond those kept
        reports.append(Report(_text(report.message), _text(report.source_file),
                              report.line, _text(report.function),
                              _text(report.component), report.code))
    return reports, count


def error_of(status, doing):
    """The StorageError for a call's status, None for ZEB_OK. Call it right
    after the call, before any other call into the library on this thread:
    the library keeps the reports of the latest call only. `doing` says
    what the call was for and leads the text."""
    if status == _library.OK:
        return None
    reports, count = latest_reports()
    if reports:
        message = "; ".join(report.message for report in reports)
        if count > len(reports):
            message += f" (and {count - len(reports)} more reports)"
    else:
        message = _status_name(status)
    return StorageError(f"{doing}: {message}", status, reports, count)


def check(status, doing):
    """Raises the StorageError of `status`, if any (see error_of)."""
    error = error_of(status, doing)
    if error is not None:
        raise error
