# Sanitizers apply to everything in the build, GoogleTest included, so that
# instrumented and uninstrumented code never share a container.
if(ZEB_SANITIZE)
  set(_zeb_san_flags "-fsanitize=${ZEB_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all")
  string(APPEND CMAKE_CXX_FLAGS " ${_zeb_san_flags}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${_zeb_san_flags}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${_zeb_san_flags}")
endif()
