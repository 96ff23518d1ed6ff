# Finds Wine's 64-bit loader and its server: ZEB_WINE64, ZEB_WINESERVER.
find_program(ZEB_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT ZEB_WINE64)
  find_program(ZEB_WINE64 NAMES wine64 wine)
endif()
if(NOT ZEB_WINE64)
  message(FATAL_ERROR "wine64 was not found; install Debian's wine64 package")
endif()

get_filename_component(_zeb_wine_dir ${ZEB_WINE64} DIRECTORY)
find_program(ZEB_WINESERVER NAMES wineserver64 wineserver PATHS ${_zeb_wine_dir} /usr/lib/wine NO_DEFAULT_PATH)
if(NOT ZEB_WINESERVER)
  find_program(ZEB_WINESERVER NAMES wineserver64 wineserver REQUIRED)
endif()
