# The MinGW cross toolchain for MINGW_TRIPLET, from the Debian package MINGW_PACKAGE, both set by
# the per-architecture toolchain file. The -posix compilers, for the C++ standard thread library.
include(${CMAKE_CURRENT_LIST_DIR}/require.cmake)
set(CMAKE_SYSTEM_NAME Windows)
require_program(MINGW_C_COMPILER ${MINGW_TRIPLET}-gcc-posix ${MINGW_PACKAGE})
require_program(MINGW_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix ${MINGW_PACKAGE})
set(CMAKE_C_COMPILER ${MINGW_C_COMPILER})
set(CMAKE_CXX_COMPILER ${MINGW_CXX_COMPILER})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
require_program(MINGW_WIDL ${MINGW_TRIPLET}-widl mingw-w64-tools)
set(MINGW_OBJDUMP ${MINGW_TRIPLET}-objdump)
set(MINGW_NM ${MINGW_TRIPLET}-nm)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The compiler's runtime (libgcc, libstdc++, winpthread) goes inside every module, so that the
# modules import system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
