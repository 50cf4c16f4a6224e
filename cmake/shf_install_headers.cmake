# Installs the public headers of the library core: the engine's API
# (engine/engine.hpp) and every header of src/ it includes, directly or not,
# into <prefix>/<includedir>/shf with their directories (engine/, model/, ...);
# no other header. Run by `cmake --install` (install(CODE)), so the list
# follows the includes as they are at that time. Needs SHF_SOURCE_DIR,
# SHF_HEADER_ROOTS and SHF_INCLUDE_DESTINATION (relative to the prefix).
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)
set(_todo ${SHF_HEADER_ROOTS})
set(_done "")
while(_todo)
  list(POP_FRONT _todo _header)
  if(_header IN_LIST _done)
    continue()
  endif()
  list(APPEND _done "${_header}")
  file(STRINGS "${SHF_SOURCE_DIR}/src/${_header}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" _included "${_line}")
    if(NOT EXISTS "${SHF_SOURCE_DIR}/src/${_included}")
      message(FATAL_ERROR "${_header} includes ${_included}, which is not under src/")
    endif()
    list(APPEND _todo "${_included}")
  endforeach()
endwhile()
list(SORT _done)
foreach(_header IN LISTS _done)
  get_filename_component(_dir "${_header}" DIRECTORY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${SHF_INCLUDE_DESTINATION}/${_dir}" TYPE FILE
       FILES "${SHF_SOURCE_DIR}/src/${_header}")
endforeach()
cmake_policy(POP)
