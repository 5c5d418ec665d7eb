# Install rules of inistore: the library, its C and C++ headers, a CMake package
# (find_package(inistore CONFIG)), a pkg-config file and, in a top-level
# build, the inistore command with its manual page and completion (see
# command-docs.cmake). Included by the top-level CMakeLists.txt when
# INISTORE_INSTALL is on.
#
# Each file belongs to one of three components, which the DEB generator
# packs as Debian splits a library (packaging.cmake):
#   runtime      the shared library and its soname link (libinistore0)
#   development  the headers, the .so link, the static library, the CMake
#                package and inistore.pc (libinistore-dev)
#   command      the command, its manual page and its completion (inistore)
#   doc          LICENSE and CHANGELOG.md, which each Debian package carries
#                in Debian's form instead (packaging.cmake)

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(INISTORE_INSTALL_CMAKEDIR
    "${CMAKE_INSTALL_LIBDIR}/cmake/inistore"
    CACHE STRING "Where the CMake package of inistore is installed, under the prefix")
set(INISTORE_INSTALL_PKGCONFIGDIR
    "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
    CACHE STRING "Where inistore.pc is installed, under the prefix")
mark_as_advanced(INISTORE_INSTALL_CMAKEDIR INISTORE_INSTALL_PKGCONFIGDIR)

install(
  TARGETS inistore
  EXPORT inistoreTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)
# Every public header of include/, C and C++ alike.
install(
  DIRECTORY "${PROJECT_SOURCE_DIR}/include/"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  COMPONENT development
  FILES_MATCHING
  PATTERN "*.h"
  PATTERN "*.hpp")

# The command is built only at the top level (cli/), never for a parent that
# takes the library with add_subdirectory(); its manual page and completion
# come from command-docs.cmake.
if(TARGET inistore_cli)
  install(TARGETS inistore_cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT command)
  install(
    FILES "${INISTORE_MAN_PAGE}.gz"
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
    COMPONENT command)
  install(
    FILES "${PROJECT_SOURCE_DIR}/completion/inistore.bash"
    DESTINATION "${INISTORE_INSTALL_BASHCOMPLETIONDIR}"
    RENAME inistore
    COMPONENT command)
endif()

install(
  FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}"
  COMPONENT doc)

install(
  EXPORT inistoreTargets
  NAMESPACE inistore::
  FILE inistoreTargets.cmake
  DESTINATION "${INISTORE_INSTALL_CMAKEDIR}"
  COMPONENT development)
install(
  FILES "${CMAKE_CURRENT_LIST_DIR}/inistoreConfig.cmake"
        "${PROJECT_BINARY_DIR}/inistoreConfigVersion.cmake"
  DESTINATION "${INISTORE_INSTALL_CMAKEDIR}"
  COMPONENT development)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/inistoreConfigVersion.cmake"
                                 COMPATIBILITY SameMajorVersion)

# A relocatable inistore.pc finds its prefix from its own place (${pcfiledir}),
# so that one file serves an install under any prefix, a DESTDIR staging and
# an unpacked archive. Installed under /usr it names /usr instead, so that
# pkg-config can drop the system directories from its flags. Absolute install
# directories are written as they are.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(INISTORE_PC_RELOCATABLE_DEFAULT OFF)
else()
  set(INISTORE_PC_RELOCATABLE_DEFAULT ON)
endif()
option(INISTORE_PKGCONFIG_RELOCATABLE "inistore.pc finds its prefix from its own place"
       ${INISTORE_PC_RELOCATABLE_DEFAULT})
function(inistore_pc_dir variable dir)
  if(IS_ABSOLUTE "${dir}")
    set(${variable} "${dir}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(INISTORE_PKGCONFIG_RELOCATABLE AND NOT IS_ABSOLUTE "${INISTORE_INSTALL_PKGCONFIGDIR}")
  file(RELATIVE_PATH INISTORE_PC_UP "/${INISTORE_INSTALL_PKGCONFIGDIR}" "/")
  string(REGEX REPLACE "/$" "" INISTORE_PC_UP "${INISTORE_PC_UP}")
  set(INISTORE_PC_PREFIX "\${pcfiledir}/${INISTORE_PC_UP}")
else()
  set(INISTORE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
endif()
inistore_pc_dir(INISTORE_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
inistore_pc_dir(INISTORE_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/inistore.pc.in" "${PROJECT_BINARY_DIR}/inistore.pc" @ONLY)
install(
  FILES "${PROJECT_BINARY_DIR}/inistore.pc"
  DESTINATION "${INISTORE_INSTALL_PKGCONFIGDIR}"
  COMPONENT development)
