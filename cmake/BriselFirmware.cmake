# User-supplied firmware images, one declaration per machine.
#
#   brisel_firmware(<unit>
#     MACHINE "Conchess Plymate Victoria"
#     FILES victoria.bin            one or more files, joined in order into one image
#     SIZES 32768                   the size of each file, in bytes
#     BASE 0x8000                   emulated address of the image's first byte
#     FACTS "label|address|bytes"   identity facts: bytes expected at emulated addresses
#     DIGEST_BASIS 0x...            the unit's own FNV-1a offset basis
#     [DIGEST_FORM final|before-last]   [DIGEST_RANGE first last]
#     [BANK_SIZE 32768]             a banked image: banks of this size, each seen at BASE
#     [ABSENT_NOTE "..."])          what the configuration says a missing image means, instead
#                                   of the machine built as absent (a module, whose machine is
#                                   built all the same)
#
# A fact is "label|address|bytes" (hex bytes there) or "label|address|word lowest highest"
# (the 16-bit word there, low byte first, lies in the range); in a banked image the address
# may name its bank, "1:0xFFFC".
#
# Creates the library firmware_<unit>, which defines brisel::firmware::<unit>() (declared
# with BRISEL_DECLARE_FIRMWARE in machines/common/firmware_image.h). When every file is in
# BRISEL_ROM_DIR, romingest checks it at build time (a wrong image fails the build with a
# message naming the machine and what differs) and embeds it; otherwise the accessor returns
# an absent image and the unit builds without firmware. BRISEL_FIRMWARE_<UNIT>_PRESENT is
# set to ON or OFF in the caller's scope (and as a global property, for other folders), and
# BRISEL_FIRMWARE_<UNIT>_DIGESTS to the file of the images' digests (rewritten whenever
# their content changes) for other build steps made from the image. A folder where an image
# file belongs stops the configuration with a message naming the machine (every such folder
# is named, the configuration stopping at its end); a symbolic link that leads to no file is
# named as such, and the machine built as absent (or what ABSENT_NOTE says).
function(brisel_firmware unit)
  cmake_parse_arguments(F "" "MACHINE;BASE;DIGEST_BASIS;DIGEST_FORM;BANK_SIZE;ABSENT_NOTE" "FILES;SIZES;FACTS;DIGEST_RANGE"
                        ${ARGN})
  list(LENGTH F_FILES nfiles)
  list(LENGTH F_SIZES nsizes)
  if(nfiles EQUAL 0 OR NOT nfiles EQUAL nsizes OR NOT F_MACHINE OR NOT DEFINED F_BASE OR NOT F_DIGEST_BASIS)
    message(FATAL_ERROR "brisel_firmware(${unit}): MACHINE, FILES, SIZES (one per file), BASE and DIGEST_BASIS are required")
  endif()
  if(NOT F_DIGEST_FORM)
    set(F_DIGEST_FORM final)
  endif()
  # What a missing image means, in the three places the configuration says it.
  set(absent_status "machine built as absent")
  set(absent_link "${F_MACHINE} is built as absent")
  set(absent_folder "remove the folder to build ${F_MACHINE} as absent")
  if(F_ABSENT_NOTE)
    set(absent_status "${F_ABSENT_NOTE}")
    set(absent_link "${F_ABSENT_NOTE}")
    set(absent_folder "remove the folder: ${F_ABSENT_NOTE}")
  endif()

  set(out_dir "${CMAKE_BINARY_DIR}/generated/firmware")
  # The checked image and the absent placeholder are different files, so that neither can
  # stand for the other after a file comes or goes, whatever its timestamp.
  set(source "${out_dir}/${unit}_image.cpp")
  set(absent_source "${out_dir}/${unit}_absent.cpp")
  set(stamp "${out_dir}/${unit}_images.sha256")
  string(TOUPPER "${unit}" UNIT)

  # What brisel_romingest_acceptance (BriselMachineTests.cmake) needs of this declaration.
  set(check_args "")
  foreach(fact IN LISTS F_FACTS)
    list(APPEND check_args --fact "${fact}")
  endforeach()
  list(APPEND check_args --digest-basis ${F_DIGEST_BASIS} --digest-form ${F_DIGEST_FORM})
  if(F_DIGEST_RANGE)
    list(APPEND check_args --digest-range ${F_DIGEST_RANGE})
  endif()
  if(F_BANK_SIZE)
    list(APPEND check_args --bank-size ${F_BANK_SIZE})
  endif()
  set_property(GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_DECLARATION ON)
  set_property(GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_MACHINE "${F_MACHINE}")
  set_property(GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_BASE "${F_BASE}")
  set_property(GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_FILES "${F_FILES}")
  set_property(GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_SIZES "${F_SIZES}")
  set_property(GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_CHECK_ARGS "${check_args}")

  set(present ON)
  set(refused OFF)
  set(file_args "")
  set(file_paths "")
  set(names "")
  foreach(name size IN ZIP_LISTS F_FILES F_SIZES)
    set(path "${BRISEL_ROM_DIR}/${name}")
    if(IS_DIRECTORY "${path}")
      # SEND_ERROR: the configuration goes on to name every other folder, then stops.
      message(SEND_ERROR "Firmware of ${F_MACHINE}: ${path} is a folder, not an image file. "
                         "Put the image file there, or ${absent_folder}.")
      set(refused ON)
      set(present OFF)
    elseif(IS_SYMLINK "${path}" AND NOT EXISTS "${path}")
      file(READ_SYMLINK "${path}" target)
      message(WARNING "Firmware of ${F_MACHINE}: ${path} is a symbolic link to ${target}, which leads to no "
                      "file: ${absent_link}.")
      set(refused ON)
      set(present OFF)
    elseif(NOT EXISTS "${path}")
      set(present OFF)
    endif()
    list(APPEND file_args --file "${name}" "${path}" "${size}")
    list(APPEND file_paths "${path}")
    if(names)
      string(APPEND names " + ")
    endif()
    string(APPEND names "${name}")
  endforeach()
  brisel_rom_dir_configure_depends()

  if(present)
    set(fact_args "")
    foreach(fact IN LISTS F_FACTS)
      list(APPEND fact_args --fact "${fact}")
    endforeach()
    set(bank_args "")
    if(F_BANK_SIZE)
      set(bank_args --bank-size ${F_BANK_SIZE})
    endif()
    set(range_args "")
    if(F_DIGEST_RANGE)
      list(GET F_DIGEST_RANGE 0 first)
      list(GET F_DIGEST_RANGE 1 last)
      set(range_args --digest-range ${first} ${last})
    endif()
    set(note_args "")
    if(F_ABSENT_NOTE)
      set(note_args --absent-note "${F_ABSENT_NOTE}")
    endif()
    if(CMAKE_CROSSCOMPILING)
      set(tool "${BRISEL_HOST_TOOLS_DIR}/romingest/romingest${CMAKE_HOST_EXECUTABLE_SUFFIX}")
      if(NOT BRISEL_HOST_TOOLS_DIR OR NOT EXISTS "${tool}")
        message(FATAL_ERROR "The firmware image of ${F_MACHINE} is present, and a cross build needs the "
                            "host-built romingest: build natively first and set BRISEL_HOST_TOOLS_DIR "
                            "to that build's tools folder (looked for ${tool}).")
      endif()
      set(tool_dep "${tool}")
    else()
      set(tool "$<TARGET_FILE:romingest>")
      set(tool_dep romingest)
    endif()
    # The images' digests, taken at every build and written only when they change: an
    # image replaced by another with an old timestamp is still ingested again.
    add_custom_target(firmware_${unit}_digests
      COMMAND "${CMAKE_COMMAND}" -D "STAMP=${stamp}" -D "FILES=${file_paths}"
              -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/firmware_digests.cmake"
      BYPRODUCTS "${stamp}"
      COMMENT ""
      VERBATIM)
    add_custom_command(
      OUTPUT "${source}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
      COMMAND "${tool}" --unit ${unit} --machine "${F_MACHINE}" --base ${F_BASE} ${file_args}
              ${fact_args} --digest-basis ${F_DIGEST_BASIS} --digest-form ${F_DIGEST_FORM}
              ${range_args} ${bank_args} ${note_args} --output "${source}"
      DEPENDS ${file_paths} "${stamp}" ${tool_dep}
      COMMENT "Checking the ${F_MACHINE} firmware image (${names})"
      VERBATIM)
    # The digest of the image a translation is made from, written in the translation's own
    # build step (brisel_translation_digest_command).
    set_property(GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_DIGEST_COMMAND
      COMMAND "${tool}" --unit ${unit} --machine "${F_MACHINE}" --base ${F_BASE} ${file_args}
              ${fact_args} --digest-basis ${F_DIGEST_BASIS} --digest-form ${F_DIGEST_FORM}
              ${range_args} ${bank_args} --made-from)
    # The checked image's source among them: what is made from an image waits for its check,
    # so that a refused image is refused once, never also translated.
    set_property(GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_DIGEST_DEPENDS ${file_paths} "${stamp}" "${source}"
                 ${tool_dep} firmware_${unit}_digests)
    message(STATUS "Firmware of ${F_MACHINE}: ${names} found in ${BRISEL_ROM_DIR}, checked and built in by the build")
  else()
    set(total 0)
    foreach(size IN LISTS F_SIZES)
      math(EXPR total "${total} + ${size}")
    endforeach()
    set(source "${absent_source}")
    file(CONFIGURE OUTPUT "${source}" CONTENT
"// The ${F_MACHINE} firmware (${names}) was not in the ROM folder at build time: absent.
#include \"machines/common/firmware_image.h\"

namespace brisel::firmware {

const brisel::machines::FirmwareImage& ${unit}() {
    static const brisel::machines::FirmwareImage image{nullptr, 0, 0, \"${names}\", \"${F_MACHINE}\", ${total}};
    return image;
}

}  // namespace brisel::firmware
")
    if(NOT refused)
      message(STATUS "Firmware of ${F_MACHINE}: ${names} not in ${BRISEL_ROM_DIR}, ${absent_status}")
    endif()
  endif()

  brisel_library(firmware_${unit} "${source}")
  if(present)
    add_dependencies(firmware_${unit} firmware_${unit}_digests)
  endif()
  set(BRISEL_FIRMWARE_${UNIT}_PRESENT ${present} PARENT_SCOPE)
  set_property(GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_PRESENT ${present})
  # What else is made from the image (its translation) depends on this digest file too.
  if(present)
    set(BRISEL_FIRMWARE_${UNIT}_DIGESTS "${stamp}" PARENT_SCOPE)
  else()
    set(BRISEL_FIRMWARE_${UNIT}_DIGESTS "" PARENT_SCOPE)
  endif()
endfunction()

# brisel_translation_digest_command(<unit> <output> <command_var> <depends_var>)
#
# For a translation of the unit's built-in image: the COMMAND that writes <output>, the
# source of brisel::firmware::<unit>_translation_digest() (the identity digest of the image
# the translation is made from, declared with BRISEL_DECLARE_TRANSLATION_DIGEST), to be run
# in the translation's own build step, and what that step then depends on: the image files,
# their digest file (so that a replaced image is translated again, whatever its timestamp)
# and romingest. The unit runs its translation only on an image of that digest.
function(brisel_translation_digest_command unit output command_var depends_var)
  string(TOUPPER "${unit}" UNIT)
  get_property(command GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_DIGEST_COMMAND)
  get_property(depends GLOBAL PROPERTY BRISEL_FIRMWARE_${UNIT}_DIGEST_DEPENDS)
  if(NOT command)
    message(FATAL_ERROR "brisel_translation_digest_command(${unit}): the unit's image is not present")
  endif()
  set(${command_var} ${command} --output "${output}" PARENT_SCOPE)
  set(${depends_var} ${depends} PARENT_SCOPE)
endfunction()

# brisel_translation_made_from(<unit> <output> <sources-var> <command-var> <depends-var>)
# For a translation made with MADE_FROM <unit>: appends <output>, the digest of the image it
# is made from, to <sources-var> and sets the command and dependencies of the step that
# writes it. With <unit> empty, nothing is appended and both are empty.
function(brisel_translation_made_from unit output sources_var command_var depends_var)
  set(sources ${${sources_var}})
  set(command "")
  set(depends "")
  if(unit)
    list(APPEND sources "${output}")
    brisel_translation_digest_command(${unit} "${output}" command depends)
  endif()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${command_var} ${command} PARENT_SCOPE)
  set(${depends_var} ${depends} PARENT_SCOPE)
endfunction()

# The configuration runs again when the ROM folder's file set changes: a file put into it or
# taken out of it changes the folder, and the folder coming or going (made after the first
# configuration, or a kept folder moved back, its own timestamp old) changes its parent, or
# the nearest folder above it that exists.
function(brisel_rom_dir_configure_depends)
  get_filename_component(folder "${BRISEL_ROM_DIR}" ABSOLUTE)
  set(watched "")
  if(IS_DIRECTORY "${folder}")
    list(APPEND watched "${folder}")
  endif()
  get_filename_component(above "${folder}" DIRECTORY)
  while(NOT IS_DIRECTORY "${above}")
    get_filename_component(next "${above}" DIRECTORY)
    if(next STREQUAL above)
      break()
    endif()
    set(above "${next}")
  endwhile()
  if(IS_DIRECTORY "${above}")
    list(APPEND watched "${above}")
  endif()
  get_property(known DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY CMAKE_CONFIGURE_DEPENDS)
  if(known AND watched)
    list(REMOVE_ITEM watched ${known})
  endif()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${watched})
endfunction()
