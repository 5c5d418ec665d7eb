# Renders the manual page with each linter given and fails on any message:
# mandoc -T lint, and man --warnings (groff's own warnings).
#
#   cmake -DPAGE=inistore.1 [-DMANDOC=mandoc] [-DMAN=man] -P man-lint.cmake

if(MANDOC)
  execute_process(
    COMMAND "${MANDOC}" -T lint -W warning "${PAGE}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "mandoc -T lint ${PAGE} (status ${status}):\n${out}${err}")
  endif()
  message("mandoc -T lint: no message")
endif()
if(MAN)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 MANWIDTH=80 "${MAN}" --warnings -E UTF-8 -l
            "${PAGE}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR out STREQUAL "")
    message(FATAL_ERROR "man --warnings -l ${PAGE} (status ${status}):\n${err}")
  endif()
  message("man --warnings -l: no message")
endif()
