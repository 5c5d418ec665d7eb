# Read by cpack for each generator. A Debian package takes its synopsis from
# the first line of its own description (CPACK_DEBIAN_<COMPONENT>_DESCRIPTION);
# cpack would put the project's summary above it.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
endif()
