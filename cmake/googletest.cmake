# GoogleTest for the tests: the installed package (find_package), or, where
# INISTORE_GOOGLETEST_SOURCE names GoogleTest's sources (Debian's
# /usr/src/googletest, as the cross build does), built here from them for the
# target. Either way the tests link GTest::gtest and GTest::gtest_main.
set(INISTORE_GOOGLETEST_SOURCE
    ""
    CACHE PATH "GoogleTest's sources, built with the tests instead of an installed GoogleTest")
if(INISTORE_GOOGLETEST_SOURCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${INISTORE_GOOGLETEST_SOURCE}" "${PROJECT_BINARY_DIR}/googletest"
                   EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest's own code is not held to this project's warnings.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  # Recent GoogleTest names its targets GTest::gtest and GTest::gtest_main
  # itself.
  foreach(target gtest gtest_main)
    if(NOT TARGET GTest::${target})
      add_library(GTest::${target} ALIAS ${target})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
