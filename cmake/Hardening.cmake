# A resident program that parses what the network sends it is built hardened: stack canaries, the
# checked string and memory functions of the C library, relocations read-only after start-up and
# position-independent executables.
#
# The checked functions need optimisation, so only the optimised build types get them; the sanitizer
# and fuzzer builds (flags containing -fsanitize) check those calls their own way and go without.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro LINKER:-z,now)

set(TVX_FORTIFY OFF)
if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS}" MATCHES "-fsanitize")
  set(TVX_FORTIFY ON)
  # Some toolchains define it already; the build states its own level.
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

# tvx_add_hardening_check(<target>): a test (<name>.Hardened) that reads the built file with readelf
# and fails when one of the protections above is missing from it. Only in builds that have them all.
find_program(TVX_READELF readelf)
function(tvx_add_hardening_check target)
  if(NOT TVX_FORTIFY OR NOT TVX_READELF OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    return()
  endif()
  add_test(NAME ${target}.Hardened
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-hardening ${TVX_READELF} $<TARGET_FILE:${target}>)
  set_tests_properties(${target}.Hardened PROPERTIES LABELS hardening)
endfunction()
