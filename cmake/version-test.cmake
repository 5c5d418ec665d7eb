# The test inistore_version: `inistore --version` prints "inistore VERSION"
# and a line feed, nothing else, and ends with status 0.
#
#   cmake -DINISTORE=path/to/inistore -DVERSION=0.1.0 -P version-test.cmake

execute_process(
  COMMAND "${INISTORE}" --version
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR NOT out STREQUAL "inistore ${VERSION}\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "inistore --version: status ${status}, output \"${out}\", messages \"${err}\"; "
                      "expected status 0 and \"inistore ${VERSION}\"")
endif()
