# Writes OUTPUT, the header that names the source commit in the provenance files, when what it
# would hold differs from what it holds: GIVEN when the configure step was given one, otherwise
# git rev-parse HEAD of SOURCE, "unknown" outside a clone. Run at every build, so that a new
# commit is named without a new configure step, and only a new commit rebuilds what includes it.
set(commit "${GIVEN}")
if(NOT commit AND GIT)
  execute_process(COMMAND "${GIT}" rev-parse HEAD WORKING_DIRECTORY "${SOURCE}"
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  endif()
endif()
if(NOT commit)
  set(commit unknown)
endif()
set(text "#define TESSALINE_COMMIT \"${commit}\"\n")
set(held "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" held)
endif()
if(NOT held STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
