# inistore_host_command(<variable> <target>): sets <variable> to a path that
# the build machine can run <target>'s program by: the program itself, or in a
# cross build with CMAKE_CROSSCOMPILING_EMULATOR a script beside it that runs
# it under the emulator (the scripted tests start the programs themselves, so
# CTest cannot put the emulator in front of them).
function(inistore_host_command variable target)
  if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  set(words "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND words "'${word}' ")
  endforeach()
  set(script "${PROJECT_BINARY_DIR}/emulated/${target}")
  get_property(made GLOBAL PROPERTY INISTORE_HOST_COMMAND_${target})
  if(made)
    set(${variable} "${script}" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY INISTORE_HOST_COMMAND_${target} ON)
  file(
    GENERATE
    OUTPUT "${script}"
    CONTENT "#!/bin/sh\nexec ${words}'$<TARGET_FILE:${target}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                     WORLD_EXECUTE)
  set(${variable} "${script}" PARENT_SCOPE)
endfunction()
