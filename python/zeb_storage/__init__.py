"""A folder of Zeb.Storage bitmaps as numpy arrays, through the library.

    import numpy, zeb_storage
    with zeb_storage.open_store("bitmaps", create=True) as store:
        store.new(17, "rgb", 640, 480, resolution=(600, 300))
        store.write(17, numpy.zeros((480, 640, 3), numpy.uint8))
        pixels = store.read(17)

Pure Python over the C interface library (libzeb_storage_c), loaded with
ctypes when this package is imported; see _library for where it is looked
for (ZEB_STORAGE_C_LIBRARY names it explicitly). The pixel layout of each
type is in BitmapType's module text (zeb_storage._types).

Every failure is an exception: a failure of the store is a StorageError
(a missing bitmap id also a KeyError, a refusal of the file system also an
OSError); an array that does not fit a bitmap is a TypeError (dtype, not
an array) or a ValueError (shape, order) raised before anything is
written; a closed store raises ValueError.
"""

from ._description import Bitmap
from ._errors import BitmapNotFoundError, StorageError, StorageOSError
from ._library import ENVIRONMENT_VARIABLE, lib as _lib, path as library_path
from ._logging import LOGGER_NAME, install as _install_logging
from ._reports import Report
from ._store import Pixels, SkippedFile, Store, open_store
from ._types import BitmapType, TypeLike

# Shown as the package's own, wherever they are defined.
for _public in (Bitmap, BitmapNotFoundError, BitmapType, Report, SkippedFile, StorageError,
                StorageOSError, Store):
    _public.__module__ = __name__
del _public

__version__: str = _lib.zeb_storage_c_version().decode("ascii")

# The library's reports go to the logger "zeb_storage", not to fd 2.
_install_logging()

__all__ = ["Bitmap", "BitmapNotFoundError", "BitmapType", "ENVIRONMENT_VARIABLE", "LOGGER_NAME",
           "Pixels",
           "Report", "SkippedFile", "StorageError", "StorageOSError", "Store", "TypeLike",
           "library_path", "open_store"]
