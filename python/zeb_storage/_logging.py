"""The library's reports as records of the logger "zeb_storage".

The library calls a sink for every report of a call, on the calling
thread, before the call returns; the package's sink hands each report to
logging, and the library's own copy on standard error is silenced. Each
record is a WARNING whose message is the report's and whose place is the
library's (pathname, lineno and funcName are the report's source file,
line and function); `record.zeb_report` is the Report. The logger has a
NullHandler, as a library's logger should: nothing shows until the host
configures logging (logging.basicConfig(), a handler of its own).

A report that a call ends in is also in the exception the package raises;
the log shows the others too (a file open_store does not recover).
"""

from __future__ import annotations

import ctypes
import logging
from typing import Any

from . import _errors
from . import _library

LOGGER_NAME = "zeb_storage"
logger = logging.getLogger(LOGGER_NAME)
logger.addHandler(logging.NullHandler())


def _log(user: Any, report: Any) -> None:
    # Nothing may leave a callback of the library.
    try:
        if not logger.isEnabledFor(logging.WARNING):
            return
        made = _errors.report_of(report.contents)
        record = logger.makeRecord(LOGGER_NAME, logging.WARNING, made.source_file, made.line,
                                   made.message, (), None, made.function,
                                   {"zeb_report": made})
        logger.handle(record)
    except BaseException:  # the call goes on; logging has its own error hook
        pass


# Kept for as long as the library may call it.
_SINK = _library.REPORT_SINK(_log)


def install() -> bool:
    """Routes the library's reports to the logger; False where the library
    is older than its sink (the reports then go to standard error)."""
    if not hasattr(_library.lib, "zeb_set_report_sink"):
        return False
    return bool(_library.lib.zeb_set_report_sink(_SINK, None, 0) == _library.OK)
