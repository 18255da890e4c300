# Every C and C++ compile goes through ccache, the cross builds' and clang's too. Its settings
# come from ccache.conf beside this file and the clone's folder as base_dir, which the build
# presets pass in the environment: the user's own configuration plays no part.
require_program(CCACHE_PROGRAM ccache ccache)
set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
