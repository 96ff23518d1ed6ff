# libpng and libtiff for the Windows build, from Debian's own source
# packages: the same versions, with the same patches, as Debian ships for
# Linux, cross-built with this build's mingw-w64 over Debian's
# libz-mingw-w64-dev, and linked statically into the zeb tool. libtiff is
# built over libdeflate as well, as Debian builds it: a deflated strip read
# whole goes through libdeflate, with libdeflate's checks and messages. The
# Linux build and this one then run the same picture code on the same
# libraries.
#
# The sources come through apt-get source (scripts/deps.sh adds the deb-src
# entry); each .dsc is checked against the hash below and its tarballs
# against the .dsc, and dpkg-source applies Debian's patches. The libraries
# are built once per build folder: a later configure finds them by their
# stamp, which names the versions and the compiler.
#
# Gives the imported targets ZebPictures::PNG and ZebPictures::TIFF, and the
# licences of libpng, libtiff, libdeflate and zlib (Debian's copyright files)
# in ZEB_PICTURE_LIBRARY_LICENCES.

set(ZEB_LIBPNG_DEBIAN_SOURCE libpng1.6)
set(ZEB_LIBPNG_DEBIAN_VERSION 1.6.39-2+deb12u5)
set(ZEB_LIBPNG_DSC_SHA256 7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188)
set(ZEB_LIBTIFF_DEBIAN_SOURCE tiff)
set(ZEB_LIBTIFF_DEBIAN_VERSION 4.5.0-6+deb12u4)
set(ZEB_LIBTIFF_DSC_SHA256 b32082304d725936078d687303fcf771c9ecf738b505f9a66a29e8ba282c8615)
set(ZEB_LIBDEFLATE_DEBIAN_SOURCE libdeflate)
set(ZEB_LIBDEFLATE_DEBIAN_VERSION 1.14-1)
set(ZEB_LIBDEFLATE_DSC_SHA256 1f82791c5ac5623ed110e09cc991471deebfe4c419414392d1242e122c6f4c19)

set(_zeb_pictures_root ${PROJECT_BINARY_DIR}/third_party/pictures)
set(_zeb_pictures_prefix ${_zeb_pictures_root}/prefix)
set(_zeb_pictures_stamp ${_zeb_pictures_root}/built.stamp)
# libpng and libtiff alone, with zlib: no other library, and nothing of
# the build machine's own (its pkg-config files among them).
set(_zeb_common_options -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
set(_zeb_png_options -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
    -DPNG_HARDWARE_OPTIMIZATIONS=ON)
# zlib's deflate with libdeflate, and libtiff's own codecs (LZW, PackBits,
# CCITT, ...). libdeflate's own build is a Makefile: its static library
# alone.
set(_zeb_deflate_options libdeflatestatic.lib)
set(_zeb_tiff_options -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Dlibdeflate=ON
    -DDeflate_INCLUDE_DIR=${_zeb_pictures_prefix}/include
    -DDeflate_LIBRARY=${_zeb_pictures_prefix}/lib/libdeflate.a -Djpeg=OFF
    -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dsphinx=OFF
    -Dtiff-opengl=OFF)
foreach(_zeb_package GLUT OpenGL JPEG ZSTD LibLZMA WebP JBIG LERC)
  list(APPEND _zeb_tiff_options -DCMAKE_DISABLE_FIND_PACKAGE_${_zeb_package}=ON)
endforeach()

set(_zeb_pictures_key "${ZEB_LIBPNG_DEBIAN_SOURCE}=${ZEB_LIBPNG_DEBIAN_VERSION}")
string(APPEND _zeb_pictures_key " ${ZEB_LIBTIFF_DEBIAN_SOURCE}=${ZEB_LIBTIFF_DEBIAN_VERSION}")
string(APPEND _zeb_pictures_key " ${ZEB_LIBDEFLATE_DEBIAN_SOURCE}=${ZEB_LIBDEFLATE_DEBIAN_VERSION}")
string(APPEND _zeb_pictures_key " ${CMAKE_C_COMPILER}")
string(SHA256 _zeb_options_hash
       "${_zeb_common_options};${_zeb_png_options};${_zeb_deflate_options};${_zeb_tiff_options}")
string(APPEND _zeb_pictures_key " options ${_zeb_options_hash}")

find_library(ZEB_MINGW_ZLIB libz.a)
find_path(ZEB_MINGW_ZLIB_INCLUDE zlib.h)
if(NOT ZEB_MINGW_ZLIB OR NOT ZEB_MINGW_ZLIB_INCLUDE)
  message(FATAL_ERROR "zlib for mingw-w64 not found; install Debian's libz-mingw-w64-dev")
endif()

function(_zeb_pictures_run what log)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_FILE ${log} ERROR_FILE ${log}.err)
  if(NOT rc EQUAL 0)
    file(READ ${log}.err errors)
    message(FATAL_ERROR "${what} failed (${rc}); see ${log}:\n${errors}")
  endif()
endfunction()

# Fetches, checks and unpacks one source package; sets <out> to its folder.
function(_zeb_pictures_source source version sha256 out)
  set(download ${_zeb_pictures_root}/sources)
  file(MAKE_DIRECTORY ${download})
  string(REGEX REPLACE "^[0-9]+:" "" file_version ${version})
  set(dsc ${download}/${source}_${file_version}.dsc)
  if(NOT EXISTS ${dsc})
    find_program(ZEB_APT_GET apt-get REQUIRED)
    execute_process(COMMAND ${ZEB_APT_GET} source --download-only -q ${source}=${version}
                    WORKING_DIRECTORY ${download} RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out_text ERROR_VARIABLE errors)
    if(NOT rc EQUAL 0 OR NOT EXISTS ${dsc})
      message(FATAL_ERROR
        "apt-get source ${source}=${version} failed: ${errors}\n"
        "The Windows build needs Debian's source of ${source} at that version; "
        "scripts/deps.sh adds the deb-src entry that apt-get source needs.")
    endif()
  endif()
  file(SHA256 ${dsc} got)
  if(NOT got STREQUAL sha256)
    message(FATAL_ERROR "${dsc} has SHA-256 ${got}, not the pinned ${sha256}")
  endif()
  # The pinned .dsc names its tarballs' SHA-256: each is checked here, so
  # that dpkg-source need not look for a keyring to check the signature by.
  file(STRINGS ${dsc} lines)
  set(listed FALSE)
  set(checked 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Checksums-Sha256:")
      set(listed TRUE)
    elseif(listed AND line MATCHES "^ ([0-9a-f]+) [0-9]+ (.+)$")
      set(wanted ${CMAKE_MATCH_1})
      set(name ${CMAKE_MATCH_2})
      if(NOT EXISTS ${download}/${name})
        message(FATAL_ERROR "${download}/${name}, which ${dsc} names, is missing")
      endif()
      file(SHA256 ${download}/${name} got)
      if(NOT got STREQUAL wanted)
        message(FATAL_ERROR "${download}/${name} has SHA-256 ${got}; ${dsc} says ${wanted}")
      endif()
      math(EXPR checked "${checked} + 1")
    else()
      set(listed FALSE)
    endif()
  endforeach()
  if(checked EQUAL 0)
    message(FATAL_ERROR "${dsc} lists no SHA-256 of its files")
  endif()
  set(tree ${_zeb_pictures_root}/${source})
  file(REMOVE_RECURSE ${tree})
  find_program(ZEB_DPKG_SOURCE dpkg-source REQUIRED)
  _zeb_pictures_run("dpkg-source -x ${dsc}" ${_zeb_pictures_root}/${source}-unpack.log
                    ${ZEB_DPKG_SOURCE} --no-check -x ${dsc} ${tree})
  set(${out} ${tree} PARENT_SCOPE)
endfunction()

function(_zeb_pictures_build name tree)
  set(build ${_zeb_pictures_root}/${name}-build)
  file(REMOVE_RECURSE ${build})
  _zeb_pictures_run("configuring ${name}" ${_zeb_pictures_root}/${name}-configure.log
    ${CMAKE_COMMAND} -S ${tree} -B ${build} -G ${CMAKE_GENERATOR} ${_zeb_common_options}
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_INSTALL_PREFIX=${_zeb_pictures_prefix}
      -DCMAKE_PREFIX_PATH=${_zeb_pictures_prefix}
      -DZLIB_LIBRARY=${ZEB_MINGW_ZLIB}
      -DZLIB_INCLUDE_DIR=${ZEB_MINGW_ZLIB_INCLUDE}
      ${ARGN})
  set(jobs $ENV{ZEB_JOBS})
  if(NOT jobs)
    set(jobs 4)
  endif()
  _zeb_pictures_run("building ${name}" ${_zeb_pictures_root}/${name}-build.log
    ${CMAKE_COMMAND} --build ${build} --parallel ${jobs})
  _zeb_pictures_run("installing ${name}" ${_zeb_pictures_root}/${name}-install.log
    ${CMAKE_COMMAND} --install ${build})
endfunction()

# libdeflate's Makefile, with this build's C compiler and archiver; its
# library and header go to the prefix as libtiff's FindDeflate looks for
# them.
function(_zeb_pictures_make name tree)
  find_program(ZEB_MAKE make REQUIRED)
  set(jobs $ENV{ZEB_JOBS})
  if(NOT jobs)
    set(jobs 4)
  endif()
  _zeb_pictures_run("building ${name}" ${_zeb_pictures_root}/${name}-build.log
    ${ZEB_MAKE} -C ${tree} -j ${jobs} CC=${CMAKE_C_COMPILER} AR=${CMAKE_AR} ${ARGN})
  file(MAKE_DIRECTORY ${_zeb_pictures_prefix}/lib ${_zeb_pictures_prefix}/include)
  file(COPY_FILE ${tree}/libdeflatestatic.lib ${_zeb_pictures_prefix}/lib/libdeflate.a)
  file(COPY_FILE ${tree}/libdeflate.h ${_zeb_pictures_prefix}/include/libdeflate.h)
endfunction()

set(_zeb_pictures_built "")
if(EXISTS ${_zeb_pictures_stamp})
  file(READ ${_zeb_pictures_stamp} _zeb_pictures_built)
endif()
if(NOT _zeb_pictures_built STREQUAL _zeb_pictures_key)
  message(STATUS "Building ${ZEB_LIBPNG_DEBIAN_SOURCE} ${ZEB_LIBPNG_DEBIAN_VERSION}, "
                 "${ZEB_LIBDEFLATE_DEBIAN_SOURCE} ${ZEB_LIBDEFLATE_DEBIAN_VERSION} and "
                 "${ZEB_LIBTIFF_DEBIAN_SOURCE} ${ZEB_LIBTIFF_DEBIAN_VERSION} for mingw-w64 "
                 "from Debian's sources (once per build folder)")
  file(REMOVE ${_zeb_pictures_stamp})
  file(REMOVE_RECURSE ${_zeb_pictures_prefix})
  _zeb_pictures_source(${ZEB_LIBPNG_DEBIAN_SOURCE} ${ZEB_LIBPNG_DEBIAN_VERSION}
                       ${ZEB_LIBPNG_DSC_SHA256} _zeb_png_tree)
  _zeb_pictures_build(libpng ${_zeb_png_tree} ${_zeb_png_options})
  _zeb_pictures_source(${ZEB_LIBDEFLATE_DEBIAN_SOURCE} ${ZEB_LIBDEFLATE_DEBIAN_VERSION}
                       ${ZEB_LIBDEFLATE_DSC_SHA256} _zeb_deflate_tree)
  _zeb_pictures_make(libdeflate ${_zeb_deflate_tree} ${_zeb_deflate_options})
  _zeb_pictures_source(${ZEB_LIBTIFF_DEBIAN_SOURCE} ${ZEB_LIBTIFF_DEBIAN_VERSION}
                       ${ZEB_LIBTIFF_DSC_SHA256} _zeb_tiff_tree)
  _zeb_pictures_build(libtiff ${_zeb_tiff_tree} ${_zeb_tiff_options})
  file(MAKE_DIRECTORY ${_zeb_pictures_prefix}/licences)
  file(COPY_FILE ${_zeb_png_tree}/debian/copyright
       ${_zeb_pictures_prefix}/licences/libpng-copyright.txt)
  file(COPY_FILE ${_zeb_tiff_tree}/debian/copyright
       ${_zeb_pictures_prefix}/licences/libtiff-copyright.txt)
  file(COPY_FILE ${_zeb_deflate_tree}/debian/copyright
       ${_zeb_pictures_prefix}/licences/libdeflate-copyright.txt)
  file(WRITE ${_zeb_pictures_stamp} "${_zeb_pictures_key}")
endif()

foreach(_zeb_file lib/libpng16.a lib/libtiff.a lib/libdeflate.a include/png.h include/tiffio.h)
  if(NOT EXISTS ${_zeb_pictures_prefix}/${_zeb_file})
    message(FATAL_ERROR "the cross-built picture libraries lack ${_zeb_file}; "
                        "remove ${_zeb_pictures_root} and configure again")
  endif()
endforeach()

add_library(ZebPictures::zlib STATIC IMPORTED)
set_target_properties(ZebPictures::zlib PROPERTIES
  IMPORTED_LOCATION ${ZEB_MINGW_ZLIB}
  INTERFACE_INCLUDE_DIRECTORIES ${ZEB_MINGW_ZLIB_INCLUDE})
add_library(ZebPictures::deflate STATIC IMPORTED)
set_target_properties(ZebPictures::deflate PROPERTIES
  IMPORTED_LOCATION ${_zeb_pictures_prefix}/lib/libdeflate.a)
add_library(ZebPictures::PNG STATIC IMPORTED)
set_target_properties(ZebPictures::PNG PROPERTIES
  IMPORTED_LOCATION ${_zeb_pictures_prefix}/lib/libpng16.a
  INTERFACE_INCLUDE_DIRECTORIES ${_zeb_pictures_prefix}/include
  INTERFACE_LINK_LIBRARIES ZebPictures::zlib)
add_library(ZebPictures::TIFF STATIC IMPORTED)
set_target_properties(ZebPictures::TIFF PROPERTIES
  IMPORTED_LOCATION ${_zeb_pictures_prefix}/lib/libtiff.a
  INTERFACE_INCLUDE_DIRECTORIES ${_zeb_pictures_prefix}/include
  INTERFACE_LINK_LIBRARIES "ZebPictures::deflate;ZebPictures::zlib")
set(ZEB_PICTURE_LIBRARY_LICENCES
    ${_zeb_pictures_prefix}/licences/libpng-copyright.txt
    ${_zeb_pictures_prefix}/licences/libtiff-copyright.txt
    ${_zeb_pictures_prefix}/licences/libdeflate-copyright.txt)
if(EXISTS /usr/share/doc/libz-mingw-w64-dev/copyright)
  configure_file(/usr/share/doc/libz-mingw-w64-dev/copyright
                 ${_zeb_pictures_prefix}/licences/zlib-copyright.txt COPYONLY)
  list(APPEND ZEB_PICTURE_LIBRARY_LICENCES ${_zeb_pictures_prefix}/licences/zlib-copyright.txt)
endif()
