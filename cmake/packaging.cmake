# CPack settings: `cpack -G DEB` and `cpack -G TGZ` in a configured build tree
# package what the install rules install. Included by the top-level
# CMakeLists.txt after the install rules.

set(CPACK_PACKAGE_NAME "inistore")
set(CPACK_PACKAGE_VENDOR "inistore maintainers")
set(CPACK_PACKAGE_CONTACT
    "inistore maintainers <maintainers@users.noreply.c-seed-696f2653.example>"
    CACHE STRING "Maintainer written into the packages")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A small C++17 library with a plain C interface that keeps INI files in
memory: a handle holds sections, each section its name/value properties in
insertion order. It reads INI files with a precise report of faults and cut
texts, finds and edits properties, and writes files back atomically. This
package holds the header, the library, a CMake package, a pkg-config file
and the inistore command, which gets, sets and deletes properties of INI
files from the shell.")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${CPACK_PACKAGE_NAME}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/cpack-archive-pc.cmake")

# Debian: one development package carrying the header, the CMake and
# pkg-config files, the library itself and the command.
set(CPACK_DEBIAN_PACKAGE_NAME "libinistore-dev")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
if(BUILD_SHARED_LIBS)
  # Depends: from what the shared library needs (dpkg-shlibdeps), a shlibs
  # file for packages built against it, and ldconfig after (un)installing.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()

include(CPack)
