"""The eight bitmap types and the numpy layout of their pixels.

The library stores bytes and knows no pixel format. The layout here is the
one the zeb tool uses: pixels row by row from the top, each row from the
left, no padding, every channel one byte. So a bitmap is a C-ordered
numpy.uint8 array of shape (height, width) for the one-byte types and
(height, width, channels) for the others:

    type  code  name    array
    0     1     ras     (h, w)     uint8
    1     3     mll     (h, w)     uint8
    2     4     mkro    (h, w)     uint8
    3     5     gray    (h, w)     uint8, 0 black to 255 white
    4     6     rgb     (h, w, 3)  uint8: red, green, blue
    5     7     c_cmyk  (h, w, 4)  uint8: cyan, magenta, yellow, black
    6     8     mkro    (h, w)     uint8
    7     9     ycc     (h, w, 3)  uint8: Y, Cb, Cr

The names are the zeb tool's: the extension of the type's file names. The
code is the first number of a file name. Types 2 and 6 share their name
and differ in the code only, so "mkro" alone names neither: the tool's
"2 mkro" and "6 mkro" (or the number) do.
"""

from __future__ import annotations

import enum
from typing import Final, Union

import numpy


class BitmapType(enum.IntEnum):
    """A bitmap's type, numbered as the library numbers it."""

    RAS = 0
    MLL = 1
    MKRO = 2
    GRAY = 3
    RGB = 4
    CMYK = 5
    MKRO_ALT = 6
    YCC = 7

    @property
    def code(self) -> int:
        """The type code of the bitmap's file name."""
        return _ROWS[self][0]

    @property
    def extension(self) -> str:
        """The extension of the bitmap's file name, which is the zeb tool's
        name of the type ("c_cmyk"; "mkro" for two types)."""
        return _ROWS[self][1]

    @property
    def description(self) -> str:
        """The type as the zeb tool writes it: number and name ("5 c_cmyk",
        "6 mkro"), which names one type."""
        return f"{int(self)} {self.extension}"

    @property
    def channels(self) -> int:
        """Bytes a pixel: 1, 3 or 4."""
        return _ROWS[self][2]

    @property
    def channel_names(self) -> tuple[str, ...]:
        """What each byte of a pixel means; () where the bytes are opaque."""
        return _ROWS[self][3]

    def shape(self, width: int, height: int) -> tuple[int, ...]:
        """The array shape of a bitmap of this type and size."""
        if self.channels == 1:
            return (height, width)
        return (height, width, self.channels)


# Each type: (code, extension, bytes a pixel, channel names).
_ROWS: Final[dict[BitmapType, tuple[int, str, int, tuple[str, ...]]]] = {
    BitmapType.RAS: (1, "ras", 1, ()),
    BitmapType.MLL: (3, "mll", 1, ()),
    BitmapType.MKRO: (4, "mkro", 1, ()),
    BitmapType.GRAY: (5, "gray", 1, ("gray",)),
    BitmapType.RGB: (6, "rgb", 3, ("red", "green", "blue")),
    BitmapType.CMYK: (7, "c_cmyk", 4, ("cyan", "magenta", "yellow", "black")),
    BitmapType.MKRO_ALT: (8, "mkro", 1, ()),
    BitmapType.YCC: (9, "ycc", 3, ("Y", "Cb", "Cr")),
}

# Every type's channels are bytes.
PIXEL_DTYPE: Final = numpy.dtype(numpy.uint8)

# What names a type: the type, its number or a name.
TypeLike = Union[BitmapType, int, str]


def _of_extension(extension: str) -> list[BitmapType]:
    return [kind for kind in BitmapType if kind.extension == extension]


def _by_name(word: str) -> BitmapType | None:
    kinds = _of_extension(word)
    if len(kinds) == 1:
        return kinds[0]
    if kinds:
        numbers = [str(int(kind)) for kind in kinds]
        described = " or ".join(repr(kind.description) for kind in kinds)
        raise ValueError(f"type {word!r} is ambiguous: it is the name of types "
                         f"{' and '.join(numbers)}; give the number, "
                         f"{' or '.join(numbers)}, or {described}")
    number, _, extension = word.partition(" ")
    if number.isdigit() and number == str(int(number)):
        for kind in _of_extension(extension):
            if int(kind) == int(number):
                return kind
    # The members' own names, which the package once took: "cmyk" and
    # "mkro_alt" name one type each ("mkro" is a name of the tool's).
    member = BitmapType.__members__.get(word.upper())
    return member


def bitmap_type(value: TypeLike) -> BitmapType:
    """The BitmapType that `value` names: a BitmapType, its number, its name
    where that names one type ("c_cmyk", "rgb"; any case), or the zeb tool's
    number and name ("6 mkro")."""
    if isinstance(value, BitmapType):
        return value
    if isinstance(value, str):
        found = _by_name(value.lower())
        if found is not None:
            return found
    elif isinstance(value, int) and not isinstance(value, bool):
        try:
            return BitmapType(value)
        except ValueError:
            pass
    names = ", ".join(sorted({kind.extension for kind in BitmapType
                              if len(_of_extension(kind.extension)) == 1}))
    raise ValueError(f"unknown bitmap type {value!r}: give a number from 0 to "
                     f"{len(BitmapType) - 1}, one of {names}, or '2 mkro' or '6 mkro'")
