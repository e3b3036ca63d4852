# chunk65_add_translation(<library> DESCRIPTION <file> IMAGE <file> [PREFIX <prefix> CHUNKS <n>]
#                         [DEPENDS <targets/files>] [MADE_FROM <unit>])
#
# Runs chunk65 at build time on an image and its description and builds the generated chunk
# functions and tables as the static library <library>; <prefix>_chunks.h is on its include
# path. The file list follows from the prefix and the chunk count, read from the
# description unless given. Cross builds run the host-built tool from BRISEL_HOST_TOOLS_DIR;
# without it the library is not made and <library>_AVAILABLE is FALSE in the caller's scope.
# MADE_FROM <unit>: the image is the unit's built-in one; the same step writes the digest it
# is made from (brisel_translation_digest_command) into the library.
function(chunk65_add_translation library)
  cmake_parse_arguments(T "" "DESCRIPTION;IMAGE;PREFIX;CHUNKS;MADE_FROM" "DEPENDS" ${ARGN})
  set(prefix "${T_PREFIX}")
  set(chunks 8)
  if(T_CHUNKS)
    set(chunks "${T_CHUNKS}")
  endif()
  if(NOT T_PREFIX)
    file(STRINGS "${T_DESCRIPTION}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*prefix[ \t]+([a-z0-9_]+)")
        set(prefix "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^[ \t]*chunks[ \t]+([0-9]+)")
        set(chunks "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  if(prefix STREQUAL "")
    message(FATAL_ERROR "chunk65: ${T_DESCRIPTION} names no prefix")
  endif()
  if(CMAKE_CROSSCOMPILING)
    set(tool "${BRISEL_HOST_TOOLS_DIR}/chunk65/chunk65${CMAKE_HOST_EXECUTABLE_SUFFIX}")
    if(NOT BRISEL_HOST_TOOLS_DIR OR NOT EXISTS "${tool}")
      message(STATUS "chunk65: no host-built translator (${tool}); ${library} is not built")
      set(${library}_AVAILABLE FALSE PARENT_SCOPE)
      return()
    endif()
    set(tool_dep "${tool}")
  else()
    set(tool "$<TARGET_FILE:chunk65>")
    set(tool_dep chunk65)
  endif()
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/chunks/${library}")
  set(sources "${out_dir}/${prefix}_chunk_tables.cpp")
  math(EXPR last "${chunks} - 1")
  foreach(k RANGE 0 ${last})
    list(APPEND sources "${out_dir}/${prefix}_chunk_${k}.cpp")
  endforeach()
  brisel_translation_made_from("${T_MADE_FROM}" "${out_dir}/${prefix}_translation_digest.cpp" sources digest_command
                               digest_depends)
  add_custom_command(
    OUTPUT ${sources} "${out_dir}/${prefix}_chunks.h" "${out_dir}/${prefix}_chunks_summary.txt"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND "${tool}" --description "${T_DESCRIPTION}" --image "${T_IMAGE}" --output-dir "${out_dir}"
    ${digest_command}
    DEPENDS "${T_DESCRIPTION}" "${T_IMAGE}" ${tool_dep} ${T_DEPENDS} ${digest_depends}
    COMMENT "Translating ${T_IMAGE} into chunks (${prefix})"
    VERBATIM)
  brisel_library(${library} ${sources})
  target_include_directories(${library} PUBLIC "${out_dir}")
  target_link_libraries(${library} PUBLIC cpu65)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Large generated functions: -O2 compiles them much faster than -O3 for the same speed.
    target_compile_options(${library} PRIVATE -O2 -fno-var-tracking)
  endif()
  set(${library}_AVAILABLE TRUE PARENT_SCOPE)
endfunction()
