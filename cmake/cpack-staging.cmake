# Run by cpack before it packs a generator's staging tree. An archive unpacks
# anywhere, so there inistore.pc takes its prefix from its own place (and the
# command finds the library by its RUNPATH, $ORIGIN/../lib...); the DEB keeps
# the prefix it was built for, and its command, whose library the loader
# finds under /usr, has no RUNPATH.

if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE commands "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/inistore")
  list(FILTER commands INCLUDE REGEX "/bin/inistore$")
  foreach(command IN LISTS commands)
    file(RPATH_REMOVE FILE "${command}")
  endforeach()
  return()
endif()
if(NOT CPACK_GENERATOR MATCHES "^(7Z|STGZ|TBZ2|TGZ|TXZ|TZ|TZST|ZIP)$")
  return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB_RECURSE pc_files "${root}/*/inistore.pc")
foreach(pc IN LISTS pc_files)
  get_filename_component(pc_dir "${pc}" DIRECTORY)
  file(RELATIVE_PATH up "${pc_dir}" "${root}")
  string(REGEX REPLACE "/$" "" up "${up}")
  file(READ "${pc}" text)
  string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=\${pcfiledir}/${up}" text "${text}")
  file(WRITE "${pc}" "${text}")
endforeach()
