# Run by cpack on the staging tree before the package is made: strips the programs in
# bin and lib/bbstools/bin as Debian ships binaries, all but describe, whose help text
# stands behind the end of its ELF image and would be cut off.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB programs "${root}/bin/*" "${root}/lib/bbstools/bin/*")
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  if(name STREQUAL "describe" OR IS_SYMLINK "${program}" OR IS_DIRECTORY "${program}")
    continue()
  endif()
  file(READ "${program}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_BBS_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
