# Test support of the machine units: stand-in firmware assembled with ca65, and the check
# that the build-time ingest accepts a stand-in that carries the real image's facts.

find_program(BRISEL_CA65 ca65)
find_program(BRISEL_LD65 ld65)

# brisel_standin_firmware(<target>
#   SOURCE standin.s CONFIG standin.cfg     the program and its ld65 memory layout
#   NAMESPACE brisel::victoria::test        where the images are defined
#   [SYMBOL kStandIn] [DEFINE STANDIN_MODE] [VARIANTS 0 1 2 ...])
# Assembles the program once per variant (ca65 -D <DEFINE>=<variant>; one build without a
# define when VARIANTS is not given) into <binary dir>/standin<variant>.bin and embeds each
# as <NAMESPACE>::<SYMBOL><variant> in the static library <target>. The program may include
# the stand-ins' shared sources in machines/common/testing/standin by their file names.
# Without ca65 and ld65 nothing is made and <target>_AVAILABLE is FALSE in the caller's scope.
function(brisel_standin_firmware target)
  cmake_parse_arguments(S "" "SOURCE;CONFIG;NAMESPACE;SYMBOL;DEFINE" "VARIANTS;DEPENDS" ${ARGN})
  if(NOT S_SOURCE OR NOT S_CONFIG OR NOT S_NAMESPACE)
    message(FATAL_ERROR "brisel_standin_firmware(${target}): SOURCE, CONFIG and NAMESPACE are required")
  endif()
  if(NOT BRISEL_CA65 OR NOT BRISEL_LD65)
    set(${target}_AVAILABLE FALSE PARENT_SCOPE)
    return()
  endif()
  if(NOT S_SYMBOL)
    set(S_SYMBOL kStandIn)
  endif()
  if(NOT S_DEFINE)
    set(S_DEFINE STANDIN_MODE)
  endif()
  set(variants NONE)
  if(S_VARIANTS)
    set(variants ${S_VARIANTS})
  endif()
  set(shared_dir "${CMAKE_SOURCE_DIR}/machines/common/testing/standin")
  file(GLOB shared_sources CONFIGURE_DEPENDS "${shared_dir}/*.inc")
  set(sources "")
  foreach(variant IN LISTS variants)
    set(suffix "${variant}")
    set(define_args -D ${S_DEFINE}=${variant})
    if(variant STREQUAL "NONE")
      set(suffix "")
      set(define_args "")
    endif()
    set(obj "${CMAKE_CURRENT_BINARY_DIR}/standin${suffix}.o")
    set(bin "${CMAKE_CURRENT_BINARY_DIR}/standin${suffix}.bin")
    set(src "${CMAKE_CURRENT_BINARY_DIR}/standin${suffix}_image.cpp")
    add_custom_command(OUTPUT "${bin}"
      COMMAND "${BRISEL_CA65}" ${define_args} -I "${shared_dir}" -o "${obj}" "${S_SOURCE}"
      COMMAND "${BRISEL_LD65}" -C "${S_CONFIG}" -o "${bin}" "${obj}"
      DEPENDS "${S_SOURCE}" "${S_CONFIG}" ${shared_sources} ${S_DEPENDS}
      COMMENT "Assembling the stand-in firmware ${target} ${suffix}" VERBATIM)
    add_custom_command(OUTPUT "${src}"
      COMMAND "${CMAKE_COMMAND}" -DINPUT=${bin} -DOUTPUT=${src} -DNAMESPACE=${S_NAMESPACE}
              -DNAME=${S_SYMBOL}${suffix} -P "${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake"
      DEPENDS "${bin}" "${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake" VERBATIM)
    list(APPEND sources "${src}")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PRIVATE brisel_options)
  set(${target}_AVAILABLE TRUE PARENT_SCOPE)
endfunction()

# brisel_romingest_acceptance(<unit> IMAGES <file> ...)
# A quick test, <unit>_romingest_accepts_standin: romingest, with the unit's own
# brisel_firmware declaration (its files, sizes, facts and digest), accepts the given stand-in
# files (one per firmware file). Native builds only.
function(brisel_romingest_acceptance unit)
  cmake_parse_arguments(A "" "" "IMAGES" ${ARGN})
  if(CMAKE_CROSSCOMPILING OR NOT BRISEL_TESTS)
    return()
  endif()
  string(TOUPPER "${unit}" UNIT)
  get_property(declared GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_DECLARATION SET)
  if(NOT declared)
    message(FATAL_ERROR "brisel_romingest_acceptance(${unit}): declare the firmware with brisel_firmware first")
  endif()
  get_property(machine GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_MACHINE)
  get_property(base GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_BASE)
  get_property(files GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_FILES)
  get_property(sizes GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_SIZES)
  get_property(other_args GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_CHECK_ARGS)
  set(file_args "")
  foreach(name size image IN ZIP_LISTS files sizes A_IMAGES)
    if(NOT image)
      message(FATAL_ERROR "brisel_romingest_acceptance(${unit}): one image per firmware file (${files})")
    endif()
    list(APPEND file_args --file "${name}" "${image}" "${size}")
  endforeach()
  add_test(NAME ${unit}_romingest_accepts_standin
           COMMAND romingest --unit ${unit} --machine "${machine}" --base ${base} ${file_args} ${other_args}
                   --output "${CMAKE_CURRENT_BINARY_DIR}/${unit}_standin_checked.cpp")
  set_tests_properties(${unit}_romingest_accepts_standin PROPERTIES LABELS quick)
endfunction()
