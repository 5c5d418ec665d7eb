# Runs examples/edit_server.c (or its C++ twin) on an existing file, a missing
# file, files with a fault and a port that is not a number, and checks what it
# prints and what it leaves.
#   cmake -DEXAMPLE=<inistore_edit_example> -DDIR=<scratch directory> -P edit_example.cmake

cmake_minimum_required(VERSION 3.25)

set(file "${DIR}/server.ini")
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

function(run expected_status expected_out expected_err expected_file)
  execute_process(COMMAND "${EXAMPLE}" "${file}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  file(READ "${file}" left)
  foreach(what status out err left)
    set(want "${expected_${what}}")
    if(what STREQUAL "left")
      set(want "${expected_file}")
    endif()
    if(NOT "${${what}}" STREQUAL "${want}")
      message(FATAL_ERROR "${what}: got [${${what}}], expected [${want}]")
    endif()
  endforeach()
endfunction()

file(WRITE "${file}" "; settings\n[server]\nhost = example.org\nport = 80\n")
run(0 "host = example.org\nport = 81\n" "" "; settings\n\n[server]\nhost=example.org\nport=81\n")

file(REMOVE "${file}")
run(0 "port = 8080\n" "" "[server]\nport=8080\n")

file(WRITE "${file}" "[server]\n[client\n")
run(2 "" "${file}:2: section header without ']'\n" "[server]\n[client\n")

file(WRITE "${file}" "[server]\nport = 80\nhost\n")
run(2 "" "${file}:3: property line without '='\n" "[server]\nport = 80\nhost\n")

# The port read is the last of any [server], and the set changes that one.
file(WRITE "${file}" "[server]\nPort = 7\n[server]\nport = 41\n")
run(0 "port = 42\n" "" "[server]\nPort=7\n\n[server]\nport=42\n")

# Without a port, one is added to the last [server].
file(WRITE "${file}" "[server]\nhost = a\n[client]\n[server]\nhost = b\n")
run(0 "host = b\nport = 8080\n" "" "[server]\nhost=a\n\n[client]\n\n[server]\nhost=b\nport=8080\n")

file(WRITE "${file}" "[server]\nport = eighty\n")
run(2 "" "${file}: [server] port 'eighty' is not a port number\n" "[server]\nport = eighty\n")

file(WRITE "${file}" "[server]\nport = 65535\n")
run(2 "" "${file}: [server] port '65535' is not a port number\n" "[server]\nport = 65535\n")
