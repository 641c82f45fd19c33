# cmake -DCLANG_FORMAT=<program> -DROOT=<source folder> -P CheckFormat.cmake
# Fails, naming the files, when any C++ file of the project differs from its clang-format form.
set(patterns)
foreach(dir libs simulator src cli gallery tests bench resources/tools)
  list(APPEND patterns ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.h)
endforeach()
file(GLOB_RECURSE files ${patterns})
# One clang-format process checks every file (a process per file took a minute of the suite);
# only when that finds a fault are the files checked one by one, to name them.
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                RESULT_VARIABLE all_result OUTPUT_QUIET ERROR_QUIET)
set(unformatted)
if(NOT all_result EQUAL 0)
  foreach(file IN LISTS files)
    execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${file}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(NOT result EQUAL 0)
      file(RELATIVE_PATH name ${ROOT} ${file})
      list(APPEND unformatted ${name})
    endif()
  endforeach()
endif()
list(LENGTH files count)
if(unformatted)
  list(JOIN unformatted "\n  " listed)
  message(FATAL_ERROR "Not formatted (run: cmake --build build --target format):\n  ${listed}")
endif()
message(STATUS "${count} C++ files formatted")
