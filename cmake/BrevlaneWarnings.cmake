# The warning set of the code we write. Each of our targets opts in with brevlane_warnings(),
# so nothing else (code that Qt's moc, uic and rcc generate, third-party sources) is held to it.
option(BREVLANE_WERROR "Treat warnings in our own sources as errors (the CI build)" OFF)

add_library(brevlane_warning_flags INTERFACE)
target_compile_options(brevlane_warning_flags INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    # clang counts sign changes as conversions, gcc does not; keep one set on both.
    $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)

# brevlane_warnings(TARGET): call after the target's sources are all listed. With
# BREVLANE_WERROR, the target's own sources (those under the source tree) fail on a warning;
# files generated into the build tree only warn.
function(brevlane_warnings target)
    target_link_libraries(${target} PRIVATE brevlane_warning_flags)
    if(NOT BREVLANE_WERROR)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${sourceDir}" NORMALIZE
                   OUTPUT_VARIABLE absolute)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${absolute}" NORMALIZE generated)
        if(NOT generated)
            set_property(SOURCE "${source}" TARGET_DIRECTORY ${target}
                         APPEND PROPERTY COMPILE_OPTIONS -Werror)
        endif()
    endforeach()
endfunction()
