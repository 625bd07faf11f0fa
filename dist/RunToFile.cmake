# Runs PROGRAM with ARGS (a ;-list) and writes its standard output into OUTPUT; fails the build
# when the program fails, so a broken generator never leaves a half file behind.
execute_process(COMMAND ${PROGRAM} ${ARGS} OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT}.part)
    message(FATAL_ERROR "${PROGRAM} ${ARGS}: ${result}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
