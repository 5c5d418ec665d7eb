# Shows the inistore command at work: runs a short session on a copy of a
# sample file and prints each command line with what it gave, as a shell
# would. Fails when a command ends with another status than the one shown,
# and when the first edit changes any byte of the file but those of the value
# it sets.
#
#   cmake -DINISTORE=path/to/inistore -DSAMPLE=examples/sample.ini -DDIR=scratch [-DTOP=dir]
#         -P session.cmake
#
# The files are left in DIR, which the last line names relative to TOP.

file(MAKE_DIRECTORY "${DIR}")
file(COPY_FILE "${SAMPLE}" "${DIR}/sample.ini")

# run(STATUS ARG...): runs inistore ARG... in DIR and expects STATUS.
function(run expected)
  set(line "$ inistore")
  foreach(argument IN LISTS ARGN)
    if(argument MATCHES "[ ;#]" OR argument STREQUAL "")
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

# diff(BEFORE AFTER EXPECTED): shows how the file AFTER differs from BEFORE,
# as `diff` does, and fails unless AFTER holds exactly the bytes EXPECTED.
function(diff before after expected)
  message("$ diff ${before} ${after}")
  find_program(INISTORE_DIFF diff)
  if(INISTORE_DIFF)
    execute_process(COMMAND "${INISTORE_DIFF}" "${before}" "${after}" WORKING_DIRECTORY "${DIR}"
                    OUTPUT_VARIABLE shown)
    string(REGEX REPLACE "\n$" "" shown "${shown}")
    message("${shown}")
  endif()
  file(READ "${DIR}/${after}" got HEX)
  string(HEX "${expected}" want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${after}: other bytes changed than the edit's")
  endif()
endfunction()

# cat(FILE): shows the file, as cat does.
function(cat name)
  file(READ "${DIR}/${name}" text)
  string(REGEX REPLACE "\n$" "" text "${text}")
  message("$ cat ${name}\n${text}")
endfunction()

file(COPY_FILE "${SAMPLE}" "${DIR}/sample.ini.orig")
file(READ "${SAMPLE}" original)
string(REPLACE "port = 8080\n" "port = 8081\n" expected "${original}")
if(expected STREQUAL original)
  message(FATAL_ERROR "${SAMPLE} has no line 'port = 8080'")
endif()

run(0 get sample.ini server port)
run(0 set sample.ini Server Port 8081)
diff(sample.ini.orig sample.ini "${expected}")
run(0 set sample.ini logging level debug)
run(0 get sample.ini)
run(0 get sample.ini server)
run(0 --diff set sample.ini server port 8082 host localhost)
run(0 get --format=sh sample.ini server)
run(0 get --format=json sample.ini)
run(0 del sample.ini client timeout)
run(1 get sample.ini client timeout)
file(WRITE "${DIR}/broken.ini" "[server\nhost = example.org\n")
cat(broken.ini)
run(2 check broken.ini)
if(DEFINED TOP)
  file(RELATIVE_PATH shown "${TOP}" "${DIR}")
else()
  set(shown "${DIR}")
endif()
message("(the files are left in ${shown})")
