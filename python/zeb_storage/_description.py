"""Bitmap, the description of one bitmap of a store."""

from __future__ import annotations

import dataclasses
from typing import Union

import numpy

from . import _library
from . import _types


@dataclasses.dataclass(frozen=True)
class Bitmap:
    """A bitmap's description, as the storage has it registered.

    `type` is a BitmapType (a plain int for a value outside the eight
    types, which only the library's own callers can register), `type_name`
    the zeb tool's name of it ("rgb", "c_cmyk"), `type_code` the number its
    file name starts with. `shape` and `nbytes` give the pixel data's layout
    as read() returns it; None for a type outside the eight, and for a
    negative size (which a file name can give), as no array fits either.
    """

    id: int
    type: Union[_types.BitmapType, int]
    width: int
    height: int
    resolution_x: int
    resolution_y: int
    sensitive: bool

    @property
    def known_type(self) -> bool:
        return isinstance(self.type, _types.BitmapType)

    @property
    def type_name(self) -> str | None:
        kind = self.type
        return kind.extension if isinstance(kind, _types.BitmapType) else None

    @property
    def type_code(self) -> int | None:
        kind = self.type
        return kind.code if isinstance(kind, _types.BitmapType) else None

    @property
    def type_description(self) -> str:
        """The type as the zeb tool writes it ("4 rgb", "6 mkro", or the
        number alone outside the eight)."""
        kind = self.type
        return kind.description if isinstance(kind, _types.BitmapType) else str(kind)

    @property
    def resolution(self) -> tuple[int, int]:
        return (self.resolution_x, self.resolution_y)

    @property
    def negative_size(self) -> bool:
        return self.width < 0 or self.height < 0

    @property
    def dtype(self) -> numpy.dtype[numpy.uint8]:
        return _types.PIXEL_DTYPE

    @property
    def shape(self) -> tuple[int, ...] | None:
        kind = self.type
        if not isinstance(kind, _types.BitmapType) or self.negative_size:
            return None
        return kind.shape(self.width, self.height)

    @property
    def row_bytes(self) -> int | None:
        """Bytes a row of pixels."""
        kind = self.type
        if not isinstance(kind, _types.BitmapType) or self.negative_size:
            return None
        return self.width * kind.channels

    @property
    def nbytes(self) -> int | None:
        row = self.row_bytes
        return None if row is None else row * self.height

    def __str__(self) -> str:
        return f"bitmap {self.id} ({self.type_description}, {self.width}x{self.height})"


def from_info(info: _library.BitmapInfo) -> Bitmap:
    """The Bitmap that a filled zeb_bitmap_info describes."""
    kind: Union[_types.BitmapType, int]
    try:
        kind = _types.BitmapType(info.type)
    except ValueError:
        kind = int(info.type)
    return Bitmap(id=int(info.bitmap_id), type=kind, width=int(info.pixel_width),
                  height=int(info.pixel_height), resolution_x=int(info.resolution_x),
                  resolution_y=int(info.resolution_y), sensitive=info.sensitive != 0)
