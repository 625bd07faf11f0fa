# The time every dated thing of the package carries (file times in the .deb, the manual pages'
# date), so that one commit always gives the same package: SOURCE_DATE_EPOCH when the caller
# sets it, else the time of the last commit, else (a source tree without git) the date of the
# newest changelog entry.
function(quantar_source_date_epoch out source_dir)
    if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
        set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
        return()
    endif()
    find_program(QUANTAR_GIT_PROGRAM git)
    if(QUANTAR_GIT_PROGRAM)
        execute_process(COMMAND ${QUANTAR_GIT_PROGRAM} -C ${source_dir} log -1 --format=%ct
                        OUTPUT_VARIABLE epoch RESULT_VARIABLE result ERROR_QUIET
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
            set(${out} ${epoch} PARENT_SCOPE)
            return()
        endif()
    endif()
    file(STRINGS ${source_dir}/dist/debian/changelog trailers REGEX "^ -- .*>  ")
    list(GET trailers 0 trailer)
    string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
    execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE epoch
                    RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "No time for the package: no git and no date in the changelog")
    endif()
    set(${out} ${epoch} PARENT_SCOPE)
endfunction()
