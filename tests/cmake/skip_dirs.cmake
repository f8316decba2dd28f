# Configures a fresh build tree of SOURCE_DIR in WORK_DIR with the folders SKIP left out and
# checks that the configuration succeeds and keeps each folder of KEEP: a folder is left out
# only with the folders it needs (the table MORVANE_NEEDS_ of the top CMakeLists.txt).
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR WORK_DIR SKIP KEEP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "skip_dirs.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -DMORVANE_BENCH=OFF
                        "-DMORVANE_SKIP_DIRS=${SKIP}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring without ${SKIP} failed: ${err}")
endif()
foreach(dir ${KEEP})
  string(FIND "${out}" "Leaving out ${dir}:" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "leaving out ${SKIP} left out ${dir} as well")
  endif()
endforeach()
message(STATUS "without ${SKIP}: ${KEEP} kept")
