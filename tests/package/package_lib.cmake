# Steps the package tests share: running a step, and what the example host
# and the zeb tool must print when they work.
cmake_minimum_required(VERSION 3.21)

# run_step(<what> <command...>): fails the test unless the command succeeds;
# its standard output is in STEP_OUT.
function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(STEP_OUT "${out}" PARENT_SCOPE)
endfunction()

# expect_output(<what> <expected> <working dir> <command...>): runs the
# command and fails the test unless it succeeds and prints exactly
# <expected> (Windows line ends read as plain ones).
function(expect_output what expected dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${dir}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(SEND_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

# What the example host prints when every byte came back and the file is
# gone again.
set(EXAMPLE_HOST_OUTPUT
  "bitmap 7 in zeb_5_4_2_7_300_300_0.gray: wrote 8 bytes, read back 8, the same; removed\n")

# expect_files(<root> <file...>): fails the test for each file not there.
function(expect_files root)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS "${root}/${file}" AND NOT IS_SYMLINK "${root}/${file}")
      message(SEND_ERROR "not in the package: ${file}")
    endif()
  endforeach()
endfunction()

# What every example host of the C interface (examples/c_host,
# examples/portable_host) prints when each step of a bitmap's road worked.
set(ROAD_HOST_OUTPUT
  "bitmap 17 in zeb_5_640_480_17_600_300_4.gray: wrote 307200 bytes, read back 307200, the same; recovered, described and removed; then \"Bitmap not found [bitmap=17]\" from kest::tarnix::zeb::BitmapStorageWin32::findId\n")
