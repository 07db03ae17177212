# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads flavour, which
# has std::thread and std::mutex). The libraries come from scripts/windows-deps.sh, built from
# Debian's source packages into $VELMORA_DEPS/mingw (default ~/.cache/velmora-deps/mingw).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(DEFINED ENV{VELMORA_DEPS})
  set(VELMORA_WINDOWS_DEPS "$ENV{VELMORA_DEPS}/mingw")
else()
  set(VELMORA_WINDOWS_DEPS "$ENV{HOME}/.cache/velmora-deps/mingw")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${VELMORA_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: libgcc, libstdc++ and winpthread linked in, so that a program runs
# (under Wine too) without DLLs copied beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
