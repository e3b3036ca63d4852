# translate65_add_onefn_translation(<target> NAME <name> DESCRIPTION <file> IMAGE <file>
#                                   [PREFIX <prefix>] [DEPENDS <targets/files>] [MADE_FROM <unit>])
#
# Runs translate65 at build time on an image and its one-function description ("scheme
# onefn") and adds the generated run function to the existing <target>, which also holds
# (or links) the binding that the description's glue header declares; <prefix>_onefn.h is on
# the target's include path. The prefix is read from the description unless given. Cross
# builds run the host-built tool from BRISEL_HOST_TOOLS_DIR; without it nothing is added
# and <name>_AVAILABLE is FALSE in the caller's scope (TRUE otherwise). MADE_FROM <unit>: the
# image is the unit's built-in one; the same step writes the digest it is made from
# (brisel_translation_digest_command) into the target.
function(translate65_add_onefn_translation target)
  cmake_parse_arguments(T "" "NAME;DESCRIPTION;IMAGE;PREFIX;MADE_FROM" "DEPENDS" ${ARGN})
  set(prefix "${T_PREFIX}")
  if(NOT prefix)
    file(STRINGS "${T_DESCRIPTION}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*prefix[ \t]+([a-z0-9_]+)")
        set(prefix "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  if(prefix STREQUAL "")
    message(FATAL_ERROR "translate65: ${T_DESCRIPTION} names no prefix")
  endif()
  if(CMAKE_CROSSCOMPILING)
    set(tool "${BRISEL_HOST_TOOLS_DIR}/translate65/translate65${CMAKE_HOST_EXECUTABLE_SUFFIX}")
    if(NOT BRISEL_HOST_TOOLS_DIR OR NOT EXISTS "${tool}")
      message(STATUS "translate65: no host-built translator (${tool}); ${T_NAME} is not built")
      set(${T_NAME}_AVAILABLE FALSE PARENT_SCOPE)
      return()
    endif()
    set(tool_dep "${tool}")
  else()
    set(tool "$<TARGET_FILE:translate65>")
    set(tool_dep translate65)
  endif()
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/onefn/${T_NAME}")
  set(source "${out_dir}/${prefix}_onefn.cpp")
  set(digest_source "")
  brisel_translation_made_from("${T_MADE_FROM}" "${out_dir}/${prefix}_translation_digest.cpp" digest_source
                               digest_command digest_depends)
  add_custom_command(
    OUTPUT "${source}" "${out_dir}/${prefix}_onefn.h" "${out_dir}/${prefix}_onefn_summary.txt" ${digest_source}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND "${tool}" --description "${T_DESCRIPTION}" --image "${T_IMAGE}" --output-dir "${out_dir}"
    ${digest_command}
    DEPENDS "${T_DESCRIPTION}" "${T_IMAGE}" ${tool_dep} ${T_DEPENDS} ${digest_depends}
    COMMENT "Translating ${T_IMAGE} into one function (${prefix})"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}" ${digest_source})
  target_include_directories(${target} PUBLIC "${out_dir}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # One large generated function: the compile time and memory of -O2 and -O3 grow much
    # faster than linearly with its size (minutes and gigabytes for 7,500 instructions);
    # -O1 keeps the registers in host registers all the same.
    set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS "-O1;-fno-var-tracking")
  endif()
  set(${T_NAME}_AVAILABLE TRUE PARENT_SCOPE)
endfunction()
