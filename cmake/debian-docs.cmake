# The copyright file and the changelog that each Debian package carries in
# /usr/share/doc/PACKAGE, made from LICENSE and CHANGELOG.md at configure
# time: debian_docs(DIR VERSION MAINTAINER) writes DIR/copyright (Debian's
# machine-readable format) and DIR/changelog (Debian's changelog form; the
# build compresses it).

function(inistore_debian_copyright license out)
  file(READ "${license}" text)
  if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "${license}: no \"Copyright (c) ...\" line followed by the license text")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  set(body "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "\n+$" "" body "${body}")
  # The license text as a field: each line indented, each blank line a ".".
  string(REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  file(
    WRITE "${out}"
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n" "\n" "Files: *\n" "Copyright: ${holder}\n"
    "License: Expat\n" " ${body}\n")
endfunction()

# Sets VARIABLE to DATE (YYYY-MM-DD) as a changelog trailer gives it.
function(inistore_rfc2822_date variable date)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "CHANGELOG.md: \"${date}\" is no YYYY-MM-DD date")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR i "${m} - 1")
  list(GET offsets ${i} offset)
  list(GET months ${i} month)
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  list(GET days ${weekday} day)
  set(${variable} "${day}, ${CMAKE_MATCH_3} ${month} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# CHANGELOG.md holds one "## VERSION (YYYY-MM-DD)" heading per version,
# newest first, each followed by "- " items whose further lines are indented.
function(inistore_debian_changelog changes version maintainer out)
  # One list element a line; a ";" of the text is kept as a byte of its own.
  string(ASCII 1 semicolon)
  file(READ "${changes}" lines)
  string(REPLACE ";" "${semicolon}" lines "${lines}")
  string(REPLACE "\n" ";" lines "${lines}")
  set(text "")
  set(entry "")
  set(first "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([^ ]+) \\(([^)]+)\\)$")
      if(NOT entry STREQUAL "")
        string(APPEND text "${entry}\n -- ${maintainer}  ${date}\n\n")
      endif()
      if(first STREQUAL "")
        set(first "${CMAKE_MATCH_1}")
      endif()
      inistore_rfc2822_date(date "${CMAKE_MATCH_2}")
      set(entry "${PROJECT_NAME} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    elseif(entry STREQUAL "")
      continue()
    elseif(line MATCHES "^- (.*)$")
      string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  +(.*)$")
      string(APPEND entry "    ${CMAKE_MATCH_1}\n")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${changes}: \"${line}\" is no item of a version")
    endif()
  endforeach()
  if(entry STREQUAL "")
    message(FATAL_ERROR "${changes}: no \"## VERSION (YYYY-MM-DD)\" heading")
  endif()
  string(APPEND text "${entry}\n -- ${maintainer}  ${date}\n")
  if(NOT first STREQUAL version)
    message(FATAL_ERROR "${changes}: the newest version is ${first}, the project's ${version}")
  endif()
  string(REPLACE "${semicolon}" ";" text "${text}")
  file(WRITE "${out}" "${text}")
endfunction()

function(debian_docs dir version maintainer)
  set_property(
    DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND
    PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE"
             "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
  inistore_debian_copyright("${PROJECT_SOURCE_DIR}/LICENSE" "${dir}/copyright")
  inistore_debian_changelog("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${version}" "${maintainer}"
                            "${dir}/changelog")
endfunction()
