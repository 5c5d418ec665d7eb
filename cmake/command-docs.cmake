# The manual page and the bash completion of the inistore command, and their
# tests. Included by the top-level CMakeLists.txt after cli/; the install
# rules (install-rules.cmake) install what this builds.

# inistore(1): docs/inistore.1, written by hand in man(7), built into
# man/inistore.1 and man/inistore.1.gz with the project's version.
find_program(INISTORE_GZIP gzip REQUIRED)
mark_as_advanced(INISTORE_GZIP)
set(INISTORE_MAN_PAGE "${PROJECT_BINARY_DIR}/man/inistore.1")
add_custom_command(
  OUTPUT "${INISTORE_MAN_PAGE}" "${INISTORE_MAN_PAGE}.gz"
  COMMAND
    "${CMAKE_COMMAND}" "-DSOURCE=${PROJECT_SOURCE_DIR}/docs/inistore.1" "-DPAGE=${INISTORE_MAN_PAGE}"
    "-DVERSION=${PROJECT_VERSION}" "-DGZIP=${INISTORE_GZIP}" -P
    "${PROJECT_SOURCE_DIR}/cmake/man-page.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/docs/inistore.1" "${PROJECT_SOURCE_DIR}/cmake/man-page.cmake"
  COMMENT "Building the manual page inistore(1)")
add_custom_target(inistore_man ALL DEPENDS "${INISTORE_MAN_PAGE}.gz")

# Where bash-completion looks for completions: its pkg-config completionsdir,
# taken under this install's prefix when it lies under bash-completion's own,
# else share/bash-completion/completions.
set(INISTORE_COMPLETIONSDIR_DEFAULT "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  execute_process(
    COMMAND "${PKG_CONFIG_EXECUTABLE}" --variable=completionsdir bash-completion
    OUTPUT_VARIABLE completionsdir
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(
    COMMAND "${PKG_CONFIG_EXECUTABLE}" --variable=prefix bash-completion
    OUTPUT_VARIABLE completions_prefix
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(completionsdir AND completions_prefix)
    string(REGEX REPLACE "/$" "" completions_prefix "${completions_prefix}")
    string(FIND "${completionsdir}" "${completions_prefix}/" at)
    if(at EQUAL 0)
      string(LENGTH "${completions_prefix}/" skip)
      string(SUBSTRING "${completionsdir}" ${skip} -1 INISTORE_COMPLETIONSDIR_DEFAULT)
    endif()
  endif()
endif()
set(INISTORE_INSTALL_BASHCOMPLETIONDIR
    "${INISTORE_COMPLETIONSDIR_DEFAULT}"
    CACHE STRING "Where the bash completion of inistore is installed, under the prefix")
mark_as_advanced(INISTORE_INSTALL_BASHCOMPLETIONDIR)

if(BUILD_TESTING)
  inistore_host_command(INISTORE_CLI_ON_HOST inistore_cli)
  # The completion, driven as bash drives it, on a small file with the built
  # command.
  foreach(group IN ITEMS words names sections)
    add_test(NAME completion_${group}
             COMMAND bash "${PROJECT_SOURCE_DIR}/completion/completion_test.sh"
                     "${PROJECT_SOURCE_DIR}/completion/inistore.bash" "${INISTORE_CLI_ON_HOST}"
                     "${CMAKE_CURRENT_BINARY_DIR}/completion-${group}" ${group})
  endforeach()

  # `inistore --version`: "inistore VERSION", status 0, nothing on stderr.
  add_test(NAME inistore_version
           COMMAND "${CMAKE_COMMAND}" "-DINISTORE=${INISTORE_CLI_ON_HOST}"
                   "-DVERSION=${PROJECT_VERSION}" -P "${PROJECT_SOURCE_DIR}/cmake/version-test.cmake")

  find_program(INISTORE_MANDOC mandoc)
  find_program(INISTORE_MAN man)
  mark_as_advanced(INISTORE_MANDOC INISTORE_MAN)
  if(INISTORE_MANDOC OR INISTORE_MAN)
    add_test(NAME man_page_lint
             COMMAND "${CMAKE_COMMAND}" "-DPAGE=${INISTORE_MAN_PAGE}" "-DMANDOC=${INISTORE_MANDOC}"
                     "-DMAN=${INISTORE_MAN}" -P "${PROJECT_SOURCE_DIR}/cmake/man-lint.cmake")
  else()
    message(STATUS "Neither mandoc nor man found: the manual page is not linted")
  endif()
endif()
