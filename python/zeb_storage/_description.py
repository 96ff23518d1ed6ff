"""Bitmap, the description of one bitmap of a store."""

import dataclasses

from . import _types


@dataclasses.dataclass(frozen=True)
class Bitmap:
    """A bitmap's description, as the storage has it registered.

    `type` is a BitmapType (a plain int for a value outside the eight
    types, which only the library's own callers can register), `type_name`
    its lower-case name ("rgb"), `type_code` the number its file name
    starts with. `shape` and `nbytes` give the pixel data's layout as
    read() returns it; None for a type outside the eight.
    """

    id: int
    type: object
    width: int
    height: int
    resolution_x: int
    resolution_y: int
    sensitive: bool

    @property
    def known_type(self):
        return isinstance(self.type, _types.BitmapType)

    @property
    def type_name(self):
        return self.type.name.lower() if self.known_type else None

    @property
    def type_code(self):
        return self.type.code if self.known_type else None

    @property
    def resolution(self):
        return (self.resolution_x, self.resolution_y)

    @property
    def dtype(self):
        return _types.PIXEL_DTYPE

    @property
    def shape(self):
        return self.type.shape(self.width, self.height) if self.known_type else None

    @property
    def nbytes(self):
        if not self.known_type:
            return None
        return self.width * self.height * self.type.channels

    def __str__(self):
        kind = self.type_name if self.known_type else f"type {self.type}"
        return f"bitmap {self.id} ({kind}, {self.width}x{self.height})"


def from_info(info):
    """The Bitmap that a filled zeb_bitmap_info describes."""
    try:
        kind = _types.BitmapType(info.type)
    except ValueError:
        kind = info.type
    return Bitmap(id=info.bitmap_id, type=kind, width=info.pixel_width,
                  height=info.pixel_height, resolution_x=info.resolution_x,
                  resolution_y=info.resolution_y, sensitive=info.sensitive != 0)
