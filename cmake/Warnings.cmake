# The warnings every target of the project compiles with. Headers of Qt, GoogleTest and the other
# imported libraries come in as system headers, so these judge only the project's own code.
option(TVX_WERROR "Treat warnings as errors (scripts/test turns it on; off for a newer compiler's new warnings)" OFF)

# -Wshadow=local (a local hiding another local) is g++'s; clang knows only the wider -Wshadow.
add_compile_options(-Wall -Wextra -Wformat=2 -Wundef "$<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>" -Wcast-align
                    -Wpointer-arith "$<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor;-Woverloaded-virtual;-Wold-style-cast>")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 reports false -Wrestrict overlaps inside std::string at -O2/-O3 (GCC bug 105329).
  add_compile_options(-Wno-restrict)
endif()
if(TVX_WERROR)
  add_compile_options(-Werror)
endif()
