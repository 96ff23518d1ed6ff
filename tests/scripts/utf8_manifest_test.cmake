# Every Windows program of the build carries the manifest that makes its
# code page UTF-8, and the one built to stand for a host without it does
# not: the manifest's text is kept as it is among the program's resources.
#
#   cmake -DWITH=<program;...> -DWITHOUT=<program;...> -P utf8_manifest_test.cmake
cmake_minimum_required(VERSION 3.20)
set(marker "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>")
if(NOT WITH)
  message(FATAL_ERROR "no programs given")
endif()
foreach(program IN LISTS WITH WITHOUT)
  if(NOT EXISTS "${program}")
    message(SEND_ERROR "${program} was not built")
    continue()
  endif()
  file(STRINGS "${program}" found LIMIT_COUNT 1 REGEX "activeCodePage")
  string(FIND "${found}" "${marker}" at)
  if(program IN_LIST WITH AND at EQUAL -1)
    message(SEND_ERROR "${program} has no UTF-8 code page manifest")
  elseif(program IN_LIST WITHOUT AND NOT at EQUAL -1)
    message(SEND_ERROR "${program} has the UTF-8 code page manifest")
  endif()
endforeach()
list(LENGTH WITH with)
list(LENGTH WITHOUT without)
message(STATUS "${with} programs with the manifest, ${without} without")
