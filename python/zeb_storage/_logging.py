"""The library's reports as records of the logger "zeb_storage".

The library hands every report of a call to a sink, on the calling thread,
before the call returns; the package's sink keeps a copy, and the
library's own copy on standard error is silenced. The copies are logged
once the call has returned and the package has read the call's reports
(flush(), which error_of calls after every call): a handler then runs
outside the library and may use the store, where a call of the library
from inside the sink would replace the record of the call the package is
about to read.

Each record is a WARNING whose message is the report's and whose place is
the library's (pathname, lineno and funcName are the report's source file,
line and function); `record.zeb_report` is the Report. The logger has a
NullHandler, as a library's logger should: nothing shows until the host
configures logging (logging.basicConfig(), a handler of its own).
"""

from __future__ import annotations

import logging
import threading
from typing import Any

from . import _library
from ._reports import Report, report_of

LOGGER_NAME = "zeb_storage"
logger = logging.getLogger(LOGGER_NAME)
logger.addHandler(logging.NullHandler())


class _Pending(threading.local):
    def __init__(self) -> None:
        self.reports: list[Report] = []


_pending = _Pending()


def _keep(user: Any, report: Any) -> None:
    # Nothing may leave a callback of the library.
    try:
        _pending.reports.append(report_of(report.contents))
    except BaseException:  # the report stays in the call's record all the same
        pass


# Kept for as long as the library may call it.
_SINK = _library.REPORT_SINK(_keep)


def flush() -> None:
    """Logs the reports that this thread's calls handed over so far."""
    reports, _pending.reports = _pending.reports, []
    for report in reports:
        if not logger.isEnabledFor(logging.WARNING):
            continue
        try:
            logger.handle(logger.makeRecord(
                LOGGER_NAME, logging.WARNING, report.source_file, report.line,
                report.message, (), None, report.function, {"zeb_report": report}))
        except Exception:  # a handler's own fault replaces no error of the store's
            pass


def install() -> None:
    """Routes the library's reports to the logger, and only there."""
    status = _library.lib.zeb_set_report_sink(_SINK, None, 0)
    if status != _library.OK:
        raise ImportError(f"zeb_storage cannot route the library's reports to logging: "
                          f"{_library.lib.zeb_status_name(status).decode()}")
