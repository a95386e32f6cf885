# Runs a whole test program with a temporary folder of its own (TMPDIR) and fails when anything is
# left in it afterwards: every test writes only inside its own temporary folder and removes it, so
# parallel runs never share a file (cmake -P with PROGRAM and WORK).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{TMPDIR} "${WORK}")
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${rc}):\n${out}\n${err}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true "${WORK}/*")
file(REMOVE_RECURSE "${WORK}")
if(left)
  list(JOIN left "\n  " shown)
  message(FATAL_ERROR "${PROGRAM} left files in the temporary folder:\n  ${shown}")
endif()
