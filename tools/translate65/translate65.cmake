# translate65_add_translation(<library> DESCRIPTION <file> IMAGE <file> [DEPENDS <targets/files>]
#                             [PREFIX <prefix> FILES <n>] [MADE_FROM <unit>])
#
# Runs translate65 at build time on an image and its machine description and builds the
# generated handlers as the static library <library>; the generated header
# <prefix>_translation.h is on its include path. The file list is known before the tool
# runs: it follows from the description's prefix, files and banks settings.
# Cross builds run the host-built tool from BRISEL_HOST_TOOLS_DIR; without it the library is
# not made and <library>_AVAILABLE is set to FALSE in the caller's scope (TRUE otherwise).
# MADE_FROM <unit>: the image is the unit's built-in one; the same step writes the digest it
# is made from (brisel_translation_digest_command) into the library.
function(translate65_add_translation library)
  cmake_parse_arguments(T "" "DESCRIPTION;IMAGE;PREFIX;FILES;MADE_FROM" "DEPENDS" ${ARGN})
  # A description made at build time gives its prefix and file count here instead.
  set(lines "")
  if(NOT T_PREFIX)
    file(STRINGS "${T_DESCRIPTION}" lines)
  endif()
  set(prefix "${T_PREFIX}")
  set(files 8)
  if(T_FILES)
    set(files "${T_FILES}")
  endif()
  set(banks 1)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*prefix[ \t]+([a-z0-9_]+)")
      set(prefix "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*files[ \t]+([0-9]+)")
      set(files "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*banks[ \t]+([0-9]+)")
      set(banks "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(prefix STREQUAL "")
    message(FATAL_ERROR "translate65: ${T_DESCRIPTION} names no prefix")
  endif()

  if(CMAKE_CROSSCOMPILING)
    set(tool "${BRISEL_HOST_TOOLS_DIR}/translate65/translate65${CMAKE_HOST_EXECUTABLE_SUFFIX}")
    if(NOT BRISEL_HOST_TOOLS_DIR OR NOT EXISTS "${tool}")
      message(STATUS "translate65: no host-built translator (${tool}); ${library} is not built")
      set(${library}_AVAILABLE FALSE PARENT_SCOPE)
      return()
    endif()
    set(tool_dep "${tool}")
  else()
    set(tool "$<TARGET_FILE:translate65>")
    set(tool_dep translate65)
  endif()

  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/translation/${library}")
  set(outputs "${out_dir}/${prefix}_translation.h")
  set(sources "")
  math(EXPR last_file "${files} - 1")
  math(EXPR last_bank "${banks} - 1")
  foreach(bank RANGE 0 ${last_bank})
    set(bank_part "")
    if(bank GREATER 0)
      set(bank_part "_b${bank}")
    endif()
    list(APPEND sources "${out_dir}/${prefix}${bank_part}_table.cpp")
    foreach(kind hot cold)
      foreach(i RANGE 0 ${last_file})
        if(i LESS 10)
          set(i "0${i}")
        endif()
        list(APPEND sources "${out_dir}/${prefix}${bank_part}_${kind}_${i}.cpp")
      endforeach()
    endforeach()
  endforeach()
  brisel_translation_made_from("${T_MADE_FROM}" "${out_dir}/${prefix}_translation_digest.cpp" sources digest_command
                               digest_depends)
  list(APPEND outputs ${sources} "${out_dir}/${prefix}_translation_summary.txt")

  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND "${tool}" --description "${T_DESCRIPTION}" --image "${T_IMAGE}" --output-dir "${out_dir}"
    ${digest_command}
    DEPENDS "${T_DESCRIPTION}" "${T_IMAGE}" ${tool_dep} ${T_DEPENDS} ${digest_depends}
    COMMENT "Translating ${T_IMAGE} (${prefix})"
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
