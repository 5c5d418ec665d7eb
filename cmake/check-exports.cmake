# Checks the dynamic symbol table of the shared library against the header:
# the library must define exactly the routines that include/inistore.h
# declares, as functions under their plain C names, and must not need the C++
# runtime. Run as
#   cmake -DLIBRARY=<libinistore.so> -DHEADER=<inistore.h> -DNM=<nm> -DREADELF=<readelf>
#         -P check-exports.cmake

foreach(variable LIBRARY HEADER NM READELF)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check-exports: ${variable} is not set")
  endif()
endforeach()

# Routines declared by the header: declarations start in the first column
# with the routine's name before the first "(", with or without INISTORE_API
# in front; their arguments may go on over further lines.
file(STRINGS "${HEADER}" declarations REGEX "^[A-Za-z_][^(]*[ *]ini[A-Za-z0-9_]*\\(")
set(expected "")
foreach(declaration IN LISTS declarations)
  string(REGEX MATCH "[ *](ini[A-Za-z0-9_]*)\\(" match "${declaration}")
  list(APPEND expected "${CMAKE_MATCH_1}")
endforeach()
list(SORT expected)
list(LENGTH expected expected_count)
if(expected_count EQUAL 0)
  message(FATAL_ERROR "check-exports: no routine found in ${HEADER}")
endif()

execute_process(
  COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE table
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check-exports: ${NM} failed on ${LIBRARY}")
endif()
message(STATUS "nm -D --defined-only ${LIBRARY}:\n${table}")

set(exported "")
set(faults "")
string(REGEX REPLACE "\n$" "" table "${table}")
string(REPLACE "\n" ";" lines "${table}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]* +([A-Za-z]) +([^ @]+)")
    list(APPEND faults "unreadable line '${line}'")
    continue()
  endif()
  set(type "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  list(APPEND exported "${name}")
  if(NOT type STREQUAL "T")
    list(APPEND faults "${name} has type ${type}, not a function in .text (T)")
  endif()
  if(name MATCHES "^_Z")
    list(APPEND faults "${name} is a mangled C++ name")
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL expected)
  list(APPEND faults "exported [${exported}] instead of the header's [${expected}]")
endif()

execute_process(
  COMMAND "${READELF}" --dynamic "${LIBRARY}"
  OUTPUT_VARIABLE dynamic
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check-exports: ${READELF} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]\n]*)\\]" needed "${dynamic}")
string(REGEX REPLACE "\\(NEEDED\\)[^[]*\\[([^]]*)\\]" "\\1" needed "${needed}")
message(STATUS "NEEDED: ${needed}")
if(needed MATCHES "libstdc\\+\\+|libc\\+\\+")
  list(APPEND faults "the library needs the C++ runtime: ${needed}")
endif()

if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "check-exports: ${LIBRARY}:\n  ${faults}")
endif()
list(JOIN expected ", " expected)
message(STATUS "check-exports: exactly ${expected}")
