# Warnings are errors for the project's own targets; third-party sources
# built in the tree keep their own flags.
add_library(zeb_warnings INTERFACE)
target_compile_options(zeb_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)
