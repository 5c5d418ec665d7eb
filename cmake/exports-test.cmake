# In a shared build, the test exported_symbols checks the library's dynamic
# symbol table against the header (see check-exports.cmake).

get_target_property(INISTORE_TYPE inistore TYPE)
if(INISTORE_TYPE STREQUAL "SHARED_LIBRARY")
  add_test(
    NAME exported_symbols
    COMMAND
      "${CMAKE_COMMAND}" "-DLIBRARY=$<TARGET_FILE:inistore>"
      "-DHEADER=${PROJECT_SOURCE_DIR}/include/inistore.h" "-DNM=${CMAKE_NM}"
      "-DREADELF=${CMAKE_READELF}" -P "${CMAKE_CURRENT_LIST_DIR}/check-exports.cmake")
endif()
