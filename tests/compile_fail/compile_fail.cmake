# Compiles one case of misuse.cpp and checks the outcome: CASE 0 must
# compile; any other case must fail, with a message matching EXPECT.
#   cmake -DCXX=<compiler> -DSTANDARD=<17|20> -DINCLUDE=<include dir> -DSOURCE=<misuse.cpp>
#         -DCASE=<n> [-DEXPECT=<regex>] -P compile_fail.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${CXX}" -std=c++${STANDARD} -fsyntax-only -Wall -Wextra -Wpedantic -Werror
          "-I${INCLUDE}" "-DCASE=${CASE}" "${SOURCE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(CASE EQUAL 0)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the right use did not compile:\n${err}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "case ${CASE} compiled, and must not")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "case ${CASE} failed for another reason than [${EXPECT}]:\n${err}")
endif()
message(STATUS "case ${CASE} refused: ${EXPECT}")
