# translate68k_add_translation(<library> IMAGE <file> PREFIX <prefix> CHUNKS <n> DIGEST_BASIS <b>
#                              [DEPENDS <targets/files>] [COVERAGE <map>])
#
# Translates a 64 KB 68000 image at build time and builds its chunks as the static library
# <library>; <prefix>_translation.h is on its include path and declares
# <prefix>_translation(). Cross builds run the host-built tool from BRISEL_HOST_TOOLS_DIR;
# without it <library>_AVAILABLE is FALSE in the caller's scope (TRUE otherwise).
function(translate68k_add_translation library)
  cmake_parse_arguments(T "" "IMAGE;PREFIX;CHUNKS;COVERAGE;DIGEST_BASIS" "DEPENDS" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    set(tool "${BRISEL_HOST_TOOLS_DIR}/translate68k/translate68k${CMAKE_HOST_EXECUTABLE_SUFFIX}")
    if(NOT BRISEL_HOST_TOOLS_DIR OR NOT EXISTS "${tool}")
      message(STATUS "translate68k: no host-built translator (${tool}); ${library} is not built")
      set(${library}_AVAILABLE FALSE PARENT_SCOPE)
      return()
    endif()
    set(tool_dep "${tool}")
  else()
    set(tool "$<TARGET_FILE:translate68k>")
    set(tool_dep translate68k)
  endif()
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/translation/${library}")
  set(sources "${out_dir}/${T_PREFIX}_table.cpp")
  foreach(i RANGE 1 ${T_CHUNKS})
    list(APPEND sources "${out_dir}/${T_PREFIX}_chunk_${i}.cpp")
  endforeach()
  set(coverage_args "")
  if(T_COVERAGE)
    set(coverage_args --coverage "${T_COVERAGE}")
  endif()
  add_custom_command(
    OUTPUT ${sources} "${out_dir}/${T_PREFIX}_translation.h"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND "${tool}" --image "${T_IMAGE}" --output-dir "${out_dir}" --prefix ${T_PREFIX} --chunks ${T_CHUNKS}
            --digest-basis ${T_DIGEST_BASIS} ${coverage_args}
    DEPENDS "${T_IMAGE}" ${tool_dep} ${T_DEPENDS} ${T_COVERAGE}
    COMMENT "Translating ${T_IMAGE} (${T_PREFIX})"
    VERBATIM)
  brisel_library(${library} ${sources})
  target_include_directories(${library} PUBLIC "${out_dir}")
  target_link_libraries(${library} PUBLIC amsterdam_core)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${library} PRIVATE -O2 -fno-var-tracking)
  endif()
  set(${library}_AVAILABLE TRUE PARENT_SCOPE)
endfunction()
