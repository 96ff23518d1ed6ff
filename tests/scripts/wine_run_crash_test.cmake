# cmake -DWINE_RUN=<wine-run> -DPROBE=<zeb_wine_crash_probe.exe> -P this
foreach(mode crash report)
  execute_process(COMMAND ${WINE_RUN} ${PROBE} ${mode}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 134)
    message(FATAL_ERROR "${mode}: wine-run ended with status ${status}, not 134:\n${err}")
  endif()
  if(NOT err MATCHES "wine-run: [^\n]*zeb_wine_crash_probe[^\n]* crashed \\(Wine's crash report above; it ended with status [0-9]+\\)\n$")
    message(FATAL_ERROR "${mode}: wine-run did not say that the program crashed:\n${err}")
  endif()
endforeach()
# A program that fails in its own way keeps its status and output.
execute_process(COMMAND ${WINE_RUN} ${PROBE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err STREQUAL "usage: zeb_wine_crash_probe crash|report\n")
  message(FATAL_ERROR "usage: wine-run ended with status ${status}:\n${err}")
endif()
