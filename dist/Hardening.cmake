# Debian's hardening flags (dpkg-buildflags with every hardening feature: stack protector,
# _FORTIFY_SOURCE, format checks, RELRO and BIND_NOW) for the normal and the package build.
# The sanitizer and fuzz builds leave them out: AddressSanitizer does not support
# _FORTIFY_SOURCE, and their own checks go further.
if(QUANTAR_SANITIZE OR QUANTAR_FUZZ)
    set(quantar_hardening_default OFF)
else()
    set(quantar_hardening_default ON)
endif()
option(QUANTAR_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)"
       ${quantar_hardening_default})
if(NOT QUANTAR_HARDENING)
    return()
endif()

find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
if(DPKG_BUILDFLAGS_PROGRAM)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
            OUTPUT_VARIABLE quantar_flags OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(quantar_${kind} UNIX_COMMAND "${quantar_flags}")
    endforeach()
else()
    # What Debian's dpkg-buildflags gives, where it is not installed.
    set(quantar_CPPFLAGS -D_FORTIFY_SOURCE=2)
    set(quantar_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
    set(quantar_LDFLAGS -Wl,-z,relro -Wl,-z,now)
endif()
# The build type chooses optimisation and debug information, and the build keeps its own paths.
list(FILTER quantar_CXXFLAGS EXCLUDE REGEX "^-(g|O)|^-f(file|debug|macro)-prefix-map=")
# _FORTIFY_SOURCE needs optimisation (glibc warns in every file without it).
string(TOUPPER "${CMAKE_BUILD_TYPE}" quantar_build_type)
if(quantar_build_type STREQUAL "DEBUG" OR
   "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${quantar_build_type}}" MATCHES "(^| )-O0( |$)")
    list(FILTER quantar_CPPFLAGS EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
    message(STATUS "Hardening without _FORTIFY_SOURCE: this build does not optimise")
endif()
add_compile_options(${quantar_CPPFLAGS} ${quantar_CXXFLAGS})
add_link_options(${quantar_LDFLAGS})
