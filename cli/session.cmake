# Shows the inistore command at work: runs a short session on a copy of a
# sample file and prints each command line with what it gave, as a shell
# would. Fails when a command ends with another status than the one shown.
#
#   cmake -DINISTORE=path/to/inistore -DSAMPLE=examples/sample.ini -DDIR=scratch -P session.cmake

file(MAKE_DIRECTORY "${DIR}")
file(COPY_FILE "${SAMPLE}" "${DIR}/sample.ini")

# run(STATUS ARG...): runs inistore ARG... in DIR and expects STATUS.
function(run expected)
  set(line "$ inistore")
  foreach(argument IN LISTS ARGN)
    if(argument MATCHES "[ ;#=]" OR argument STREQUAL "")
      string(APPEND line " '${argument}'")
    else()
      string(APPEND line " ${argument}")
    endif()
  endforeach()
  execute_process(
    COMMAND "${INISTORE}" ${ARGN}
    WORKING_DIRECTORY "${DIR}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT status STREQUAL "0")
    string(APPEND err "(exit status ${status})\n")
  endif()
  string(REGEX REPLACE "\n$" "" shown "${line}\n${out}${err}")
  message("${shown}")
  if(NOT status STREQUAL expected)
    message(FATAL_ERROR "inistore ${ARGN}: exit status ${status}, not ${expected}")
  endif()
endfunction()

run(0 get sample.ini server port)
run(0 set sample.ini Server Port 8081)
run(0 set sample.ini logging level debug)
run(0 get sample.ini server)
run(0 del sample.ini client timeout)
run(1 get sample.ini client timeout)
run(0 format sample.ini)
file(WRITE "${DIR}/broken.ini" "[server]\nhost = example.org\nport 8080\n")
run(2 check broken.ini)
