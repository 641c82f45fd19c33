# Helpers that keep every folder's CMakeLists.txt short: a folder's sources are
# globbed, so adding a file needs no edit here.

# lumivane_library(<name> [INCLUDE_ROOT dir] [EXCLUDE regex...] DEPS <targets...>)
# A static library of every .cpp/.h below the current folder. DEPS that are not (yet) targets
# are left out, so a layer builds while the libraries it will use are still being written.
function(lumivane_library name)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT srcs)
    return() # a layer with no code yet
  endif()
  if(NOT ARG_INCLUDE_ROOT)
    get_filename_component(ARG_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT})
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep})
      target_link_libraries(${name} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# lumivane_test(<name> DEPS <targets...>)
# One GoogleTest executable (test_<name>) of every .cpp/.h in the current tests/ subfolder,
# run on the offscreen Qt platform.
function(lumivane_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(target test_${name})
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE lumivane_test_support ${ARG_DEPS})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# lumivane_benchmark(<name> DEPS <targets...>)
# One Google Benchmark executable (bench_<name>) of every .cpp in the current bench/ subfolder.
function(lumivane_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(bench_${name} ${srcs})
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark ${ARG_DEPS})
endfunction()
