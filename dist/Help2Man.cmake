# Runs help2man (HELP2MAN, ARGS a ;-list) with the sources' time as the page's date, so the
# same commit gives the same page.
include(${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake)
quantar_source_date_epoch(epoch ${SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
# The window needs a platform even for its help.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${HELP2MAN} ${ARGS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man ${ARGS}: ${result}")
endif()
