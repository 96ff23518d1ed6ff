"""python -m zeb_storage [--store DIR] [ls]: lists a store's bitmaps in the
table of `zeb ls`, the same columns in the same format, so that the two
can be compared line by line. Notes go to standard error, as the tool's do.
"""

from __future__ import annotations

import argparse
import os
import sys
from typing import Optional, Sequence

from . import _store
from ._description import Bitmap
from ._errors import StorageError

# The zeb tool's store when none is named.
DEFAULT_STORE = "zeb-store"

# (title, right-aligned)
_COLUMNS = (("ID", True), ("TYPE", False), ("WIDTH", True), ("HEIGHT", True),
            ("RESOLUTION", False), ("SENSITIVE", False), ("FILE SIZE", True),
            ("DATA", False))


def data_word(bitmap: Bitmap, file_size: Optional[int]) -> str:
    """What the file holds of the pixels, in the tool's word."""
    if file_size is None:
        return "unknown"
    expected = bitmap.nbytes
    if expected is None:  # a negative size, or a type without a layout
        return "none"
    if file_size == expected:
        return "complete"
    if file_size == 0:
        return "unwritten"
    return "incomplete" if file_size < expected else "too-long"


def _problem(bitmap: Bitmap, word: str, file_size: Optional[int], reason: str) -> str:
    if word == "unknown":
        return f"its file cannot be looked at: {reason}"
    if word == "none":
        return "its size is negative: it holds no pixel data"  # as the tool says
    if word == "incomplete":
        return (f"its file holds {file_size} of the {bitmap.nbytes} bytes it takes: "
                f"a write did not finish")
    return f"its file holds {file_size} bytes, more than the {bitmap.nbytes} bytes it takes"


def table(rows: Sequence[Sequence[str]]) -> str:
    """The rows under the column titles, as the tool aligns them: two spaces
    between columns, no spaces after the last."""
    lines = [[title for title, _ in _COLUMNS], *rows]
    widths = [max(len(line[index]) for line in lines) for index in range(len(_COLUMNS))]
    text = []
    for line in lines:
        cells = []
        for index, (cell, (_, right)) in enumerate(zip(line, _COLUMNS)):
            last = index + 1 == len(_COLUMNS)
            if right:
                cells.append(cell.rjust(widths[index]))
            else:
                cells.append(cell if last else cell.ljust(widths[index]))
        text.append("  ".join(cells) + "\n")
    return "".join(text)


def list_store(directory: str) -> int:
    try:
        store = _store.open_store(directory)
    except StorageError as error:
        print(f"zeb_storage ls: {error}", file=sys.stderr)
        return 1
    with store:
        rows = []
        notes = []
        for bitmap in store.bitmaps():
            path, size, reason = store._file_size(bitmap.id)
            word = data_word(bitmap, size)
            rows.append([str(bitmap.id), bitmap.type_description, str(bitmap.width),
                         str(bitmap.height), f"{bitmap.resolution_x}x{bitmap.resolution_y}",
                         "yes" if bitmap.sensitive else "no",
                         "?" if size is None else str(size), word])
            if word not in ("complete", "unwritten"):
                name = os.path.basename(os.fsdecode(path))
                notes.append(f"bitmap {bitmap.id} ({name}): "
                             f"{_problem(bitmap, word, size, reason)}")
        skipped = len(store.skipped_files)
    if rows:
        sys.stdout.write(table(rows))
    else:
        notes.insert(0, f"no bitmaps in the store '{directory}'")
    if skipped:
        notes.append(f"{skipped} file{'s' if skipped > 1 else ''} in the store "
                     f"{'were' if skipped > 1 else 'was'} not recovered and left alone "
                     f"(Store.skipped_files says why)")
    for note in notes:
        print(f"zeb_storage: note: {note}", file=sys.stderr)
    return 0


def main(arguments: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python -m zeb_storage",
        description="Lists the bitmaps of a store as `zeb ls` does.")
    parser.add_argument("--store", default=DEFAULT_STORE,
                        help=f"the store's folder ({DEFAULT_STORE} by default)")
    parser.add_argument("command", nargs="?", default="ls", choices=["ls"],
                        help="what to do: ls (the default) lists the bitmaps")
    options = parser.parse_args(arguments)
    return list_store(options.store)


if __name__ == "__main__":
    sys.exit(main())
