# CMake package of inistore: defines the imported target inistore::inistore.
# The library has no dependency of its own, so there is nothing to find first.
include("${CMAKE_CURRENT_LIST_DIR}/inistoreTargets.cmake")
