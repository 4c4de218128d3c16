# Run by CPack once the packages' files are staged, before they are packed:
# strips every ELF file as dh_strip does. Shared libraries keep the symbols
# that other objects link against (--strip-unneeded); executables lose all.
# Both lose the .comment and .note sections, which Debian's policy counts as
# unneeded in a binary package.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  set(options --remove-section=.comment --remove-section=.note)
  if(file MATCHES "\\.so(\\.[0-9]+)*$")
    list(APPEND options --strip-unneeded)
  endif()
  execute_process(COMMAND "${CPACK_HERBAL_STRIP}" ${options} "${file}"
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip failed on ${file}: ${error}")
  endif()
endforeach()
