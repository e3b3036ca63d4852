# The firmware rules through a real configuration and build (cmake -P, with SOURCE_DIR,
# WORK_DIR, ROMINGEST and GENERATOR): the image is ingested again whenever the set of
# images or their content changes, whatever the timestamps, and so is its translation, which
# carries the digest of the image it was made from; a folder where an image belongs stops
# the configuration with a message naming the machine (every machine with one), and a
# symbolic link that leads to no file is named as such.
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
file(REMOVE_RECURSE "${WORK_DIR}")
