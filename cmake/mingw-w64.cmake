# Cross-building the Windows programs with Debian's mingw-w64 (the posix thread flavour,
# for std::thread and std::mutex), for VARNOLT_WINDOWS_PROCESSOR: x86_64 (the default),
# whose tests run under Wine through scripts/wine-run, or i686, which these machines
# cannot run.
if(NOT VARNOLT_WINDOWS_PROCESSOR)
  set(VARNOLT_WINDOWS_PROCESSOR x86_64)
endif()
# CMake's checks of the compiler read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNOLT_WINDOWS_PROCESSOR)
set(triplet ${VARNOLT_WINDOWS_PROCESSOR}-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VARNOLT_WINDOWS_PROCESSOR})
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(VARNOLT_WINDOWS_PROCESSOR STREQUAL "x86_64")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
endif()
