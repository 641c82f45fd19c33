# Shorter builds where the tools are installed (scripts/setup.sh installs both):
# - ccache: a rebuild of unchanged sources, in this folder or in another checkout of the project
#   (paths are hashed relative to the source folder), is taken from the cache;
# - mold: links the test and program executables several times faster than the default linker.
find_program(LUMIVANE_CCACHE ccache)
if(LUMIVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
      ${LUMIVANE_CCACHE})
endif()

find_program(LUMIVANE_MOLD mold)
if(LUMIVANE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
