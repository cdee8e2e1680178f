# Runs the layer check on a fixture tree and compares the outcome:
#
#   cmake -DCHECKER=<check_layers.cmake> -DROOT=<tree> [-DFAULTS=<fault>|...] -P expect.cmake
#
# With FAULTS the check must fail and report exactly those includes (as file:line), with
# none it must pass.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" FAULTS "${FAULTS}")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECKER}
                RESULT_VARIABLE result ERROR_VARIABLE report)
list(LENGTH FAULTS expected)
if(expected EQUAL 0)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the check failed on a tree that keeps the wall:\n${report}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that breaks the wall")
endif()
foreach(fault IN LISTS FAULTS)
  string(FIND "${report}" "${fault}: " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the report does not name ${fault}:\n${report}")
  endif()
endforeach()
if(NOT report MATCHES "wall \\(${expected}\\)")
  message(FATAL_ERROR "the report names other includes than ${FAULTS}:\n${report}")
endif()
