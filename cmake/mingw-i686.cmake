# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (i686). The
# posix thread model is used because its libstdc++ has std::mutex and
# std::thread; libgcc, libstdc++ and winpthread are linked statically (see
# the top CMakeLists), so the DLL needs only Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(KESTREL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTREL_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${KESTREL_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${KESTREL_MINGW_PREFIX}-objdump)

# Libraries and headers come from the mingw tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KESTREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
