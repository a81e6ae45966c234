# Cross-building the Windows programs on Linux with Debian's mingw-w64 (POSIX threads).
# The Qt and GoogleTest builds for that target come from scripts/windows-deps, which
# provides them once per machine in the user's cache; this file asks it where they are.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DORMAVIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DORMAVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DORMAVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DORMAVIK_MINGW_TRIPLET}-windres)

# try_compile projects read this file again; the prefixes travel with them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DORMAVIK_WINDOWS_PREFIXES)
if(NOT DORMAVIK_WINDOWS_PREFIXES)
    execute_process(
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-deps --print-prefixes
        OUTPUT_VARIABLE prefixes OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "scripts/windows-deps could not provide Qt and GoogleTest for Windows")
    endif()
    set(DORMAVIK_WINDOWS_PREFIXES "${prefixes}" CACHE STRING
        "Qt and GoogleTest built for Windows (scripts/windows-deps)")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${DORMAVIK_MINGW_TRIPLET} ${DORMAVIK_WINDOWS_PREFIXES})
set(CMAKE_PREFIX_PATH ${DORMAVIK_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's code generators (moc, rcc, uic) run on this machine: Debian's own, the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Test programs run through Wine (scripts/with-wine gives it a prefix and a display).
# The 64-bit loader itself: /usr/bin/wine adds a warning about a missing 32-bit Wine to
# the standard error of every run.
if(EXISTS /usr/lib/wine/wine64)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
else()
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
endif()
