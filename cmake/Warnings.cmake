# -Wall -Wextra everywhere; warnings become errors when CI=true.
add_compile_options(-Wall -Wextra)
if("$ENV{CI}" STREQUAL "true")
  add_compile_options(-Werror)
endif()
