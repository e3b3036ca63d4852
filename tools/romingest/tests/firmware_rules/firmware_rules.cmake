# The firmware rules through a real configuration and build (cmake -P, with SOURCE_DIR,
# WORK_DIR, ROMINGEST and GENERATOR): the image is ingested again whenever the set of
# images or their content changes, whatever the timestamps, and so is its translation, which
# carries the digest of the image it was made from; a folder where an image belongs stops
# the configuration with a message naming the machine (every machine with one), and a
# symbolic link that leads to no file is named as such; a wrong image is refused once. The
# build alone configures itself again when the ROM folder comes, goes or comes back.
set(project "${SOURCE_DIR}/tools/romingest/tests/firmware_rules")
set(roms "${WORK_DIR}/roms")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${roms}")

function(configure_and_build expect_ok)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${build}" -G "${GENERATOR}"
                          "-DBRISEL_SOURCE_DIR=${SOURCE_DIR}" "-DBRISEL_ROM_DIR=${roms}" "-DROMINGEST=${ROMINGEST}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(configure_output "${out}${err}" PARENT_SCOPE)
  if(NOT expect_ok)
    if(result EQUAL 0)
      message(FATAL_ERROR "the configuration should have failed:\n${out}${err}")
    endif()
    return()
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuration failed:\n${out}${err}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "build failed:\n${out}${err}")
  endif()
endfunction()

# `cmake --build` alone, as a user who changes the ROM folder of a configured build runs it;
# with Ninja every step that can run does after a failure, so that one run for nothing shows.
function(build_only expect_ok)
  set(keep_going "")
  if(GENERATOR MATCHES "Ninja")
    set(keep_going -- -k 0)
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" ${keep_going} RESULT_VARIABLE result
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(build_output "${out}${err}" PARENT_SCOPE)
  if(expect_ok AND NOT result EQUAL 0)
    message(FATAL_ERROR "build failed:\n${out}${err}")
  elseif(NOT expect_ok AND result EQUAL 0)
    message(FATAL_ERROR "the build should have failed:\n${out}${err}")
  endif()
endfunction()

# The built-in image holds the byte, its translation was made from it, and the digest the
# translation carries is the built-in image's.
function(expect_image byte)
  set(image "${build}/generated/firmware/sample_image.cpp")
  file(READ "${image}" text)
  if(NOT text MATCHES "${byte}")
    message(FATAL_ERROR "the built-in image does not hold ${byte}:\n${text}")
  endif()
  if(NOT text MATCHES "(0x[0-9a-f]+ULL)")
    message(FATAL_ERROR "no digest in the built-in image:\n${text}")
  endif()
  set(digest "${CMAKE_MATCH_1}")
  file(READ "${build}/translation/translated.bin" translated)
  file(READ "${roms}/sample.bin" current)
  file(READ "${build}/translation/sample_translation_digest.cpp" made_from)
  if(NOT translated STREQUAL current OR NOT made_from MATCHES "return ${digest};")
    message(FATAL_ERROR "the translation is not made from the built-in image (${digest}):\n${made_from}")
  endif()
endfunction()

# An image, built in.
file(WRITE "${roms}/sample.bin" "AAAAAAAAAAAAAAAA")
configure_and_build(TRUE)
expect_image("0x41")
# Taken away: the machine is absent.
file(RENAME "${roms}/sample.bin" "${WORK_DIR}/kept.bin")
configure_and_build(TRUE)
if(NOT configure_output MATCHES "machine built as absent")
  message(FATAL_ERROR "not absent:\n${configure_output}")
endif()
# Put back, the same file with its old timestamp: checked and built in again.
file(RENAME "${WORK_DIR}/kept.bin" "${roms}/sample.bin")
configure_and_build(TRUE)
expect_image("0x41")
# Replaced by another image carrying an old timestamp: ingested again.
file(WRITE "${roms}/sample.bin" "BBBBBBBBBBBBBBBB")
execute_process(COMMAND touch -d "2001-01-01" "${roms}/sample.bin")
configure_and_build(TRUE)
expect_image("0x42")
# An image of the wrong size: refused by its check, once; nothing made from it is attempted.
file(WRITE "${roms}/sample.bin" "BBBB")
build_only(FALSE)
string(REGEX MATCHALL "is not the expected one" refusals "${build_output}")
list(LENGTH refusals count)
if(NOT count EQUAL 1 OR NOT build_output MATCHES "sample.bin: size is 4 bytes, expected 16")
  message(FATAL_ERROR "the wrong-size image is refused ${count} times:\n${build_output}")
endif()
# A wrong image of a declaration whose missing image leaves its machine built: the way out
# says what removing it means.
file(WRITE "${roms}/sample.bin" "BBBBBBBBBBBBBBBB")
file(WRITE "${roms}/book.bin" "BOOK")
build_only(FALSE)
string(REGEX REPLACE "[ \n]+" " " build_output "${build_output}")
if(NOT build_output MATCHES "remove the file \\(Sample Machine built without its book\\)" OR
   build_output MATCHES "Sample book as absent")
  message(FATAL_ERROR "the wrong book's refusal does not say what removing it means:\n${build_output}")
endif()
file(REMOVE "${roms}/book.bin")
# Folders named like the images: the configuration stops, naming every machine.
file(REMOVE "${roms}/sample.bin")
file(MAKE_DIRECTORY "${roms}/sample.bin" "${roms}/other.bin")
configure_and_build(FALSE)
string(REGEX REPLACE "[ \n]+" " " configure_output "${configure_output}")
foreach(machine "Sample Machine: [^ ]*sample.bin" "Other Machine: [^ ]*other.bin")
  if(NOT configure_output MATCHES "Firmware of ${machine} is a folder")
    message(FATAL_ERROR "no message naming the machine (${machine}):\n${configure_output}")
  endif()
endforeach()
# A symbolic link that leads to no file: named as such, the machine built as absent.
file(REMOVE_RECURSE "${roms}/sample.bin" "${roms}/other.bin")
file(CREATE_LINK "${WORK_DIR}/gone.bin" "${roms}/sample.bin" SYMBOLIC)
configure_and_build(TRUE)
string(REGEX REPLACE "[ \n]+" " " configure_output "${configure_output}")
if(NOT configure_output MATCHES
   "Firmware of Sample Machine: [^ ]*sample.bin is a symbolic link to [^ ]*gone.bin, which leads to no file: Sample Machine is built as absent"
   OR configure_output MATCHES "sample.bin not in")
  message(FATAL_ERROR "the dangling link is not named:\n${configure_output}")
endif()
# A declaration whose image may be missing without its machine being absent says so.
if(NOT configure_output MATCHES "Firmware of Sample book: book.bin not in [^\n]*, Sample Machine built without its book")
  message(FATAL_ERROR "the book's line does not say what its absence means:\n${configure_output}")
endif()

# From here on the build alone, never an explicit configuration. The ROM folder is not there
# at the first configuration; made afterwards with an image in it, the build configures
# itself again and builds the image in.
file(REMOVE_RECURSE "${roms}" "${build}")
configure_and_build(TRUE)
file(MAKE_DIRECTORY "${roms}")
file(WRITE "${roms}/sample.bin" "CCCCCCCCCCCCCCCC")
build_only(TRUE)
if(NOT build_output MATCHES "Firmware of Sample Machine: sample.bin found in")
  message(FATAL_ERROR "the new ROM folder is not seen:\n${build_output}")
endif()
expect_image("0x43")
# Moved away to be kept: seen, the machine absent.
file(RENAME "${roms}" "${WORK_DIR}/kept")
build_only(TRUE)
if(NOT build_output MATCHES "Firmware of Sample Machine: sample.bin not in")
  message(FATAL_ERROR "the ROM folder moved away is not seen:\n${build_output}")
endif()
# Moved back, its own timestamp older than the build's: seen, the image built in again.
file(RENAME "${WORK_DIR}/kept" "${roms}")
build_only(TRUE)
if(NOT build_output MATCHES "Firmware of Sample Machine: sample.bin found in")
  message(FATAL_ERROR "the ROM folder moved back is not seen:\n${build_output}")
endif()
expect_image("0x43")
file(REMOVE_RECURSE "${WORK_DIR}")
