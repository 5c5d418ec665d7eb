# Run by cpack after it has written its packages. For a shared library in
# /usr/lib, cpack's DEB generator writes a postinst and a postrm that call
# ldconfig; Debian runs ldconfig through the trigger that the library's
# package declares instead. This rebuilds each such package without the two
# scripts, keeping every other byte of its contents and control.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${DPKG_DEB}" --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  if(NOT EXISTS "${tree}/DEBIAN/postinst" AND NOT EXISTS "${tree}/DEBIAN/postrm")
    file(REMOVE_RECURSE "${tree}")
    continue()
  endif()
  foreach(script IN ITEMS postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}")
      # Only comments, set -e and ldconfig for one maintainer script argument.
      file(STRINGS "${tree}/DEBIAN/${script}" lines)
      foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[ \t]*(#.*|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\][^a-z]*then|ldconfig|fi)?[ \t]*$")
          message(FATAL_ERROR "${deb}: ${script} does more than run ldconfig: ${line}")
        endif()
      endforeach()
      file(REMOVE "${tree}/DEBIAN/${script}")
    endif()
  endforeach()
  if(NOT EXISTS "${tree}/DEBIAN/triggers")
    message(FATAL_ERROR "${deb}: a shared library package without the ldconfig trigger")
  endif()
  execute_process(COMMAND "${DPKG_DEB}" --root-owner-group -Zgzip --build "${tree}" "${deb}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
