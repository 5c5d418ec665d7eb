include(GoogleTest)

# inistore_discover_tests(<target> [PRIVILEGED <test>...] [SYSCTL <test>...]):
# the GoogleTest tests of <target> as CTest tests, the PRIVILEGED and SYSCTL
# ones (gtest filter patterns without their instantiation prefix) with the
# label "privileged", the SYSCTL ones also with the RESOURCE_LOCK
# "protected_symlinks", as they set fs.protected_symlinks for the machine.
function(inistore_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PRIVILEGED;SYSCTL")
  set(all "")
  foreach(group PRIVILEGED SYSCTL)
    set(patterns "")
    foreach(test IN LISTS arg_${group})
      # A parameterised suite's name starts with its instantiation's.
      list(APPEND patterns "${test}" "*/${test}")
    endforeach()
    list(JOIN patterns ":" ${group})
    list(APPEND all ${patterns})
  endforeach()
  list(JOIN all ":" all)
  if(all STREQUAL "")
    gtest_discover_tests(${target})
    return()
  endif()
  gtest_discover_tests(${target} TEST_FILTER "-${all}")
  if(NOT PRIVILEGED STREQUAL "")
    gtest_discover_tests(${target} TEST_FILTER "${PRIVILEGED}" PROPERTIES LABELS privileged)
  endif()
  if(NOT SYSCTL STREQUAL "")
    gtest_discover_tests(${target} TEST_FILTER "${SYSCTL}" PROPERTIES LABELS privileged
                         RESOURCE_LOCK protected_symlinks)
  endif()
endfunction()
