# Puts the help block behind the describe executable.
#   MODE=append: appends HELP to EXE (after a fresh link).
#   MODE=ensure: appends it only when EXE does not already end with it (an installed
#                copy that something has stripped).
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "append_help: no executable ${EXE}")
endif()
file(READ "${HELP}" help_hex HEX)
file(SIZE "${HELP}" help_size)
if(MODE STREQUAL "ensure")
  file(SIZE "${EXE}" exe_size)
  if(exe_size GREATER_EQUAL help_size)
    math(EXPR tail_offset "${exe_size} - ${help_size}")
    file(READ "${EXE}" tail_hex OFFSET ${tail_offset} LIMIT ${help_size} HEX)
    if(tail_hex STREQUAL help_hex)
      return()
    endif()
  endif()
endif()
# Appended by the shell: CMake's own file commands would not keep the CR bytes.
execute_process(COMMAND sh -c "cat \"$1\" >> \"$2\"" append_help "${HELP}" "${EXE}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "append_help: cannot append ${HELP} to ${EXE}")
endif()
