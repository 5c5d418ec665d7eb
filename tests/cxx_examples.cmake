# Runs examples/settings.cpp, dump.cpp or edit.cpp (PROGRAM) on copies of
# examples/settings.ini and of further files, checks what it prints and what
# it leaves, and, when its INIReader or GKeyFile twin was built (TWIN), that
# the twin prints the same on the same files.
#   cmake -DKIND=<settings|dump|edit> -DPROGRAM=<path> [-DTWIN=<path>] -DSAMPLE=<settings.ini>
#         -DDIR=<scratch directory> -P cxx_examples.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
file(READ "${SAMPLE}" sample)

# Runs a program on a copy of text; sets status, out and left (the file after).
function(run program text)
  file(WRITE "${DIR}/file.ini" "${text}")
  execute_process(COMMAND "${program}" "${DIR}/file.ini" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ "${DIR}/file.ini" left)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(left "${left}" PARENT_SCOPE)
endfunction()

function(expect text expected_out expected_left)
  run("${PROGRAM}" "${text}")
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected_out)
    message(FATAL_ERROR "${KIND}: status ${status}, printed [${out}], expected [${expected_out}]")
  endif()
  if(NOT left STREQUAL expected_left)
    message(FATAL_ERROR "${KIND}: left [${left}], expected [${expected_left}]")
  endif()
  if(compare AND DEFINED TWIN AND EXISTS "${TWIN}")
    set(ours "${out}")
    run("${TWIN}" "${text}")
    if(NOT status EQUAL 0 OR NOT out STREQUAL ours)
      message(FATAL_ERROR "${KIND}: the twin printed [${out}] (status ${status}), ours [${ours}]")
    endif()
  endif()
endfunction()

set(compare ON)
set(repeated "[a]\nx = 1\n[b]\ny = 2\n[a]\nx = 3\nz = 4\n")
if(KIND STREQUAL "settings")
  expect("${sample}"
         "name: inistore demo\nworkers: 8\nratio: 0.75\nverbose: 1\nport: 8080\ntimeout: 30\n"
         "${sample}")
  expect("[app]\nworkers = many\n"
         "name: unnamed\nworkers: 4\nratio: 0.5\nverbose: 0\nport: 80\ntimeout: 30\n"
         "[app]\nworkers = many\n")
elseif(KIND STREQUAL "dump")
  expect("${sample}"
         "[app]\nname = inistore demo\nworkers = 8\nratio = 0.75\nverbose = yes\n[server]\nhost = example.org\nport = 8080\n"
         "${sample}")
  # A section given twice is one section, for the twin too.
  set(twice "[a]\nx = 1\n[b]\ny = 2\n[a]\nz = 4\n")
  expect("${twice}" "[a]\nx = 1\nz = 4\n[b]\ny = 2\n" "${twice}")
  # A name given again in it is listed once, with the value readers take;
  # GKeyFile's g_key_file_get_keys() lists it twice here, so the twin sits
  # this one out.
  set(compare OFF)
  expect("${repeated}" "[a]\nx = 3\nz = 4\n[b]\ny = 2\n" "${repeated}")
elseif(KIND STREQUAL "edit")
  string(REPLACE "port   = 8080" "port   = 8081" edited "${sample}")
  set(compare OFF)  # the twin prints alike but writes the file anew: run below
  expect("${sample}" "port: 8081\n" "${edited}")
  expect("[server]\nhost = a\n" "port: 8080\n" "[server]\nhost = a\nport = 8080\n")
  if(EXISTS "${TWIN}")
    run("${TWIN}" "${sample}")
    if(NOT status EQUAL 0 OR NOT out STREQUAL "port: 8081\n")
      message(FATAL_ERROR "edit: the twin printed [${out}] (status ${status})")
    endif()
    message(STATUS "edit: the GKeyFile twin left [${left}]")
  endif()
endif()

run("${PROGRAM}" "[app\n")
if(status EQUAL 0)
  message(FATAL_ERROR "${KIND}: a file at fault gave status 0")
endif()
