# Builds the manual page from its source: the version in the .TH line becomes
# the project's, and the page is compressed as Debian installs pages
# (gzip -9n: no name or time stamp in the header, so the bytes are the same
# in every build).
#
#   cmake -DSOURCE=docs/inistore.1 -DPAGE=build/inistore.1 -DVERSION=0.1.0 -DGZIP=gzip -P man-page.cmake

file(READ "${SOURCE}" text)
string(REGEX REPLACE "(\n\\.TH [^\n]*\")inistore [^\"]*\"" "\\1inistore ${VERSION}\"" page "${text}")
if(page STREQUAL text AND NOT text MATCHES "\n\\.TH [^\n]*\"inistore ${VERSION}\"")
  message(FATAL_ERROR "${SOURCE}: no .TH line with \"inistore VERSION\" to set")
endif()
file(WRITE "${PAGE}" "${page}")
execute_process(COMMAND "${GZIP}" -9nkf "${PAGE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GZIP} -9nkf ${PAGE}: ${status}")
endif()
