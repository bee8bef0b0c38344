# Cross build for Windows x86-64 with mingw-w64 (posix threads), every .exe standing alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ccache, where installed, makes rebuilds in several work trees cheap; nothing needs it.
find_program(VELMORAN_CCACHE ccache)
if(VELMORAN_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELMORAN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELMORAN_CCACHE})
endif()
