# The program's version and the source revision it was built from, as a generated header
# (LumivaneBuildInfo.h) and source (LumivaneBuildInfo.cpp, the revision) behind the static library
# lumivane_build_info. The revision is what `git describe --always --dirty` says at configure
# time; a tree that is not a git checkout (a source archive) says "unknown". Every commit or
# checkout configures again, so the revision does not go stale in a build folder that is used for
# a long time.

set(LUMIVANE_REVISION "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} describe --always --dirty
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE described
    RESULT_VARIABLE described_status
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  if(described_status EQUAL 0 AND described)
    set(LUMIVANE_REVISION "${described}")
    execute_process(
      COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE git_dir
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
    if(EXISTS "${git_dir}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
    endif()
  endif()
endif()

# The revision changes with every commit and edit, so it is defined in a source file of its own:
# in the header, which 74 units of the program and its tests include (through util/Defaults.h),
# it made every commit rebuild all of them. file(CONFIGURE) leaves a file whose content has not
# changed untouched, so now a commit rebuilds one unit.
set(build_info_dir ${PROJECT_BINARY_DIR}/generated/build_info)
file(CONFIGURE OUTPUT ${build_info_dir}/LumivaneBuildInfo.h CONTENT [[
#pragma once

#include <string>

// Generated at configure time from the project's version; the revision from the git checkout.
namespace build_info {
inline constexpr int VERSION_MAJOR = @PROJECT_VERSION_MAJOR@;
inline constexpr int VERSION_MINOR = @PROJECT_VERSION_MINOR@;
inline constexpr int VERSION_PATCH = @PROJECT_VERSION_PATCH@;
inline constexpr const char* VERSION = "@PROJECT_VERSION@";
// `git describe --always --dirty` of the source tree, or "unknown" outside a git checkout.
extern const char* const REVISION;

// What `--version` prints: "<program> <version>" and the source revision, one line each (the
// first line is what manual-page generators read the version from).
inline std::string version_text(const std::string& program) {
    return program + " " + VERSION + "\nSource revision: " + REVISION + "\n";
}
} // namespace build_info
]] @ONLY)
file(CONFIGURE OUTPUT ${build_info_dir}/LumivaneBuildInfo.cpp CONTENT [[
#include "LumivaneBuildInfo.h"

// A constant: initialised before any code runs, so other units' start-up code may read it.
const char* const build_info::REVISION = "@LUMIVANE_REVISION@";
]] @ONLY)

add_library(lumivane_build_info STATIC ${build_info_dir}/LumivaneBuildInfo.cpp)
target_include_directories(lumivane_build_info PUBLIC ${build_info_dir})
message(STATUS "Lumivane ${PROJECT_VERSION}, source revision ${LUMIVANE_REVISION}")
