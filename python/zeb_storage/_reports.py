"""Report, one report of the library as the package hands it on."""

from __future__ import annotations

from typing import NamedTuple, Optional

from . import _library


class Report(NamedTuple):
    """One report of the library: its text, where it was made (source file,
    line, qualified function name), its component and code."""

    message: str
    source_file: str
    line: int
    function: str
    component: str
    code: int


def text(value: Optional[bytes]) -> str:
    # A file name in a message may be any bytes: what is not UTF-8 stays
    # visible as an escape rather than failing or being lost.
    if value is None:
        return ""
    return value.decode("utf-8", "backslashreplace")


def report_of(report: _library.Report) -> Report:
    return Report(text(report.message), text(report.source_file), int(report.line),
                  text(report.function), text(report.component), int(report.code))
