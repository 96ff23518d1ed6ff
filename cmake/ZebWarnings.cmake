# Warnings are errors for the project's own targets; third-party sources
# built in the tree keep their own flags. C++ only: the Windows resource
# compiler takes none of these.
add_library(zeb_warnings INTERFACE)
target_compile_options(zeb_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror>)
