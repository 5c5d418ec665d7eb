# CPack settings: `cpack -G DEB` and `cpack -G TGZ` in a configured build tree
# package what the install rules install. Included by the top-level
# CMakeLists.txt after the install rules.
#
# The DEB generator makes one package of each install component, as Debian
# splits a library: libinistore0 (runtime), libinistore-dev (development) and
# inistore (command), each with its copyright file and changelog. The TGZ is
# one archive of everything.

set(CPACK_PACKAGE_NAME "inistore")
set(CPACK_PACKAGE_VENDOR "the inistore authors")
set(CPACK_PACKAGE_CONTACT
    "inistore maintainers <maintainers@users.noreply.c-seed-696f2653.example>"
    CACHE STRING "Maintainer written into the packages")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A small C++17 library with a plain C interface that keeps INI files in
memory, and the inistore command, which gets, sets and deletes properties of
INI files from the shell, keeping every byte of a file it was not asked to
change.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${CPACK_PACKAGE_NAME}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/cpack-staging.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/cpack-deb-ldconfig.cmake")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/cpack-project-config.cmake")

# The archive holds everything; the DEB generator packs the three components.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development command)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(INISTORE_DEB_HOMEPAGE "" CACHE STRING "Homepage field of the Debian packages (none when empty)")
if(INISTORE_DEB_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${INISTORE_DEB_HOMEPAGE}")
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "libinistore${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "INI files held in memory, with a plain C interface (shared library)
A small C++17 library with a plain C interface that reads INI texts and files
in one pass, with the fault and line of a bad text, finds, sets and removes
sections and properties, edits a text keeping every byte it was not asked to
change, and writes files back atomically.
.
This package holds the shared library.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "libinistore-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "INI files held in memory, with a plain C interface (development files)
A small C++17 library with a plain C interface that reads INI texts and files
in one pass, with the fault and line of a bad text, finds, sets and removes
sections and properties, edits a text keeping every byte it was not asked to
change, and writes files back atomically.
.
This package holds the headers, the link to the shared library, a CMake
package (find_package(inistore)) and inistore.pc for pkg-config.")
set(CPACK_DEBIAN_COMMAND_PACKAGE_NAME "inistore")
set(CPACK_DEBIAN_COMMAND_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_COMMAND_DESCRIPTION
    "get, set and delete properties of INI files from the shell
The inistore command reads and edits INI files for people and scripts: it
prints sections, names and values, sets and deletes properties and sections
keeping every other byte of the file (spacing, comments, blank lines, CR LF),
replaces files atomically under a lock so that edits made at once all land,
and reports faults with their line.")

# The library's shlibs file, for packages built against it, and the ldconfig
# trigger instead of the maintainer scripts that cpack writes (which
# cpack-deb-ldconfig.cmake removes).
set(INISTORE_DEB_DIR "${PROJECT_BINARY_DIR}/debian")
file(WRITE "${INISTORE_DEB_DIR}/triggers" "activate-noawait ldconfig\n")
file(WRITE "${INISTORE_DEB_DIR}/shlibs"
     "libinistore ${PROJECT_VERSION_MAJOR} ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (>= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${INISTORE_DEB_DIR}/shlibs" "${INISTORE_DEB_DIR}/triggers")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps takes the command's dependency on the library from the same
# shlibs file: it finds libinistore.so.0 in a tree that holds the file as
# DEBIAN/shlibs, as it would in another package's build tree.
if(BUILD_SHARED_LIBS)
  set(shlibs_tree "${INISTORE_DEB_DIR}/shlibs-tree")
  file(MAKE_DIRECTORY "${shlibs_tree}/DEBIAN" "${shlibs_tree}/lib")
  file(COPY_FILE "${INISTORE_DEB_DIR}/shlibs" "${shlibs_tree}/DEBIAN/shlibs")
  file(CREATE_LINK "${PROJECT_BINARY_DIR}/libinistore.so.${PROJECT_VERSION_MAJOR}"
       "${shlibs_tree}/lib/libinistore.so.${PROJECT_VERSION_MAJOR}" SYMBOLIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${shlibs_tree}/lib")
endif()

# /usr/share/doc/PACKAGE/copyright and changelog.gz in each package, and in
# none of the other installs.
include("${CMAKE_CURRENT_LIST_DIR}/debian-docs.cmake")
debian_docs("${INISTORE_DEB_DIR}" "${PROJECT_VERSION}" "${CPACK_PACKAGE_CONTACT}")
add_custom_command(
  OUTPUT "${INISTORE_DEB_DIR}/changelog.gz"
  COMMAND "${INISTORE_GZIP}" -9nkf "${INISTORE_DEB_DIR}/changelog"
  DEPENDS "${INISTORE_DEB_DIR}/changelog"
  COMMENT "Compressing the Debian changelog")
add_custom_target(inistore_debian_changelog ALL DEPENDS "${INISTORE_DEB_DIR}/changelog.gz")
foreach(component IN ITEMS runtime development command)
  string(TOUPPER "${component}" upper)
  install(
    FILES "${INISTORE_DEB_DIR}/copyright" "${INISTORE_DEB_DIR}/changelog.gz"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}"
    COMPONENT ${component}
    EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
