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

# Unity builds: every target's sources are compiled in batches, each batch one translation unit
# that includes its sources one after the other, so the Qt, GoogleTest and standard headers they
# share are parsed once per batch instead of once per source. Sources share one scope within a
# batch: a name in an anonymous namespace or a static function must be unique in its target (name
# it for what it is), and a source that cannot share one says why with SKIP_UNITY_BUILD_INCLUSION.
# -DCMAKE_UNITY_BUILD=OFF compiles every source alone again, to check that each includes what it
# uses; -DCMAKE_UNITY_BUILD_BATCH_SIZE=N changes the batch size.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()
# GCC warns when a type with linkage uses a type from an anonymous namespace, except in the main
# source file, since in a header that is a fault (each source including it gets another type). A
# unity batch includes its sources, so a test fixture in an anonymous namespace, with the test
# classes that derive from it, is taken for a header's: each source is still compiled exactly once.
add_compile_options($<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>)
