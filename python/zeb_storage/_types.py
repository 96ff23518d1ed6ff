"""The eight bitmap types and the numpy layout of their pixels.

The library stores bytes and knows no pixel format. The layout here is the
one the zeb tool uses: pixels row by row from the top, each row from the
left, no padding, every channel one byte. So a bitmap is a C-ordered
numpy.uint8 array of shape (height, width) for the one-byte types and
(height, width, channels) for the others:

    type      number  code  extension  array
    RAS       0       1     ras        (h, w)     uint8
    MLL       1       3     mll        (h, w)     uint8
    MKRO      2       4     mkro       (h, w)     uint8
    GRAY      3       5     gray       (h, w)     uint8, 0 black to 255 white
    RGB       4       6     rgb        (h, w, 3)  uint8: red, green, blue
    CMYK      5       7     c_cmyk     (h, w, 4)  uint8: cyan, magenta,
                                                  yellow, black
    MKRO_ALT  6       8     mkro       (h, w)     uint8
    YCC       7       9     ycc        (h, w, 3)  uint8: Y, Cb, Cr

The code is the first number of the bitmap's file name, the extension what
follows its dot; MKRO and MKRO_ALT share the extension and differ in the
code only.
"""

import enum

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
    def code(self):
        """The type code of the bitmap's file name."""
        return _ROWS[self][0]

    @property
    def extension(self):
        """The extension of the bitmap's file name."""
        return _ROWS[self][1]

    @property
    def channels(self):
        """Bytes a pixel: 1, 3 or 4."""
        return _ROWS[self][2]

    @property
    def channel_names(self):
        """What each byte of a pixel means; () where the bytes are opaque."""
        return _ROWS[self][3]

    def shape(self, width, height):
        """The array shape of a bitmap of this type and size."""
        if self.channels == 1:
            return (height, width)
        return (height, width, self.channels)


# type: (code, extension, bytes a pixel, channel names)
_ROWS = {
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
PIXEL_DTYPE = numpy.dtype(numpy.uint8)


def bitmap_type(value):
    """The BitmapType that `value` names: a BitmapType, its number or its
    name ("rgb", "mkro_alt"; any case). An extension is no name, since
    "mkro" would name two types."""
    if isinstance(value, BitmapType):
        return value
    if isinstance(value, str):
        try:
            return BitmapType[value.upper()]
        except KeyError:
            pass
    elif isinstance(value, int) and not isinstance(value, bool):
        try:
            return BitmapType(value)
        except ValueError:
            pass
    names = ", ".join(member.name.lower() for member in BitmapType)
    raise ValueError(f"unknown bitmap type {value!r}: give a number from 0 to 7 "
                     f"or one of {names}")
