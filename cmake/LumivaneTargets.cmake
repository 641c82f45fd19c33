# Helpers that keep every folder's CMakeLists.txt short: a folder's sources are globbed, so adding
# a file needs no edit here.

# Fails the configure when a dependency named in DEPS is not a target: a misspelt or missing
# library must stop the build, never be skipped silently.
function(_lumivane_require_targets owner)
  foreach(dep IN LISTS ARGN)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${owner} depends on '${dep}', which is not a target (misspelt, or "
                          "its folder is added later or not at all)")
    endif()
  endforeach()
endfunction()

# Globbed sources: when a file comes or goes, the target's automoc step must run again even though
# no file it already knew has changed, or the moc code of a new Q_OBJECT header is never built (the
# step's own dependencies list only the headers it saw last time). The configure keeps the list of
# sources; when it differs from the last one, the step's timestamp is removed, so the next build
# runs it.
function(_lumivane_rerun_automoc_on_new_sources target)
  get_target_property(srcs ${target} SOURCES)
  list(SORT srcs)
  list(JOIN srcs "\n" listed)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL listed)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${listed}")
  endif()
endfunction()

# Sets <out> to the .cpp/.h files below the current folder, or below each of <dirs> (relative to
# it); with <flat> true, only the files directly in the current folder.
function(_lumivane_glob_sources out flat dirs)
  set(srcs)
  if(flat)
    file(GLOB srcs CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  else()
    if(NOT dirs)
      set(dirs .)
    endif()
    foreach(dir IN LISTS dirs)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
      list(APPEND srcs ${found})
    endforeach()
  endif()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# Debug information in RelWithDebInfo builds: line tables and function names (-g1), enough for
# the backtrace of a crash or a failed test, a sanitizer report and a profile, with files and
# lines, without the description of every local variable and type that makes a unit about a fifth
# slower to compile (a cold build of the whole tree: 495 s -> 405 s on two cores).
# -DLUMIVANE_DEBUG_INFO=-g gives the full level again, to step through the code in a debugger;
# Debug builds always have it.
set(LUMIVANE_DEBUG_INFO -g1 CACHE STRING "Debug information option of RelWithDebInfo builds")
if(LUMIVANE_DEBUG_INFO)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:${LUMIVANE_DEBUG_INFO}>)
endif()

# Optimisation of the test code itself (the test executables and their support library, not the
# program's libraries that they test, nor the benchmarks, which keep the build type's level).
# Test code spends its time waiting on the code under test, so optimising it harder only lengthens
# its compilation. Empty: the build type's level.
set(LUMIVANE_TEST_OPTIMIZATION -O1 CACHE STRING
    "Optimisation option of test code in RelWithDebInfo builds")
function(lumivane_test_optimization target)
  if(LUMIVANE_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE
      $<$<CONFIG:RelWithDebInfo>:${LUMIVANE_TEST_OPTIMIZATION}>)
  endif()
endfunction()

# lumivane_library(<name> [INCLUDE_ROOT dir] [DIRS dir...] [FLAT] [EXCLUDE regex...]
#                  DEPS <targets...>)
# A static library of every .cpp/.h below the current folder, or below each of DIRS (relative to
# it); FLAT takes the files directly in the current folder only. A layer with no code yet is an
# interface library carrying its dependencies, so the layers above it link it already.
function(lumivane_library name)
  cmake_parse_arguments(ARG "FLAT" "INCLUDE_ROOT" "DEPS;EXCLUDE;DIRS" ${ARGN})
  _lumivane_require_targets(${name} ${ARG_DEPS})
  _lumivane_glob_sources(srcs "${ARG_FLAT}" "${ARG_DIRS}")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT ARG_INCLUDE_ROOT)
    get_filename_component(ARG_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  endif()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_INCLUDE_ROOT})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  _lumivane_rerun_automoc_on_new_sources(${name})
endfunction()

# lumivane_test(<name> [DIRS dir...] [FLAT] DEPS <targets...>)
# One GoogleTest executable (test_<name>) of every .cpp/.h in the current tests/ subfolder (or in
# DIRS below it; FLAT: directly in it), run on the offscreen Qt platform.
function(lumivane_test name)
  cmake_parse_arguments(ARG "FLAT" "" "DEPS;DIRS" ${ARGN})
  _lumivane_require_targets(test_${name} ${ARG_DEPS})
  _lumivane_glob_sources(srcs "${ARG_FLAT}" "${ARG_DIRS}")
  if(NOT srcs)
    return() # no tests for this layer yet
  endif()
  set(target test_${name})
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE lumivane_test_support ${ARG_DEPS})
  lumivane_test_optimization(${target})
  _lumivane_rerun_automoc_on_new_sources(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# lumivane_benchmark(<name> DEPS <targets...>)
# One Google Benchmark executable (bench_<name>) of every .cpp in the current bench/ subfolder.
function(lumivane_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  _lumivane_require_targets(bench_${name} ${ARG_DEPS})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(bench_${name} ${srcs})
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark ${ARG_DEPS})
  add_dependencies(benchmarks bench_${name})
  _lumivane_rerun_automoc_on_new_sources(bench_${name})
endfunction()
