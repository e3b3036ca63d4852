# The Varlo65 C's translated firmware, generated at build time from the image in the ROM
# folder when it is present (BRISEL_FIRMWARE_VARLO65_PRESENT): the run function
# varlo_run_translated with its entry bitmap, added to machine_varlo65, and
# BRISEL_VARLO65_TRANSLATED set to ON; otherwise OFF and the unit runs on the interpreter.
set(BRISEL_VARLO65_TRANSLATED OFF)
# The test command's images-present lane, whose image is the stand-in, translates it with the
# stand-in's description (BRISEL_TEST_STANDIN_TRANSLATIONS): the checks of the real image's
# counts are then left out.
if(BRISEL_FIRMWARE_VARLO65_PRESENT AND COMMAND translate65_add_onefn_translation)
  set(varlo65_description "${CMAKE_CURRENT_LIST_DIR}/translation.t65")
  if(BRISEL_TEST_STANDIN_TRANSLATIONS)
    include("${CMAKE_CURRENT_LIST_DIR}/tests/standin_description.cmake")
    varlo65_standin_description(varlo65_description "${CMAKE_CURRENT_BINARY_DIR}/translation_standin.t65")
  endif()
  translate65_add_onefn_translation(machine_varlo65 NAME varlo65_translation
    DESCRIPTION "${varlo65_description}"
    IMAGE "${BRISEL_ROM_DIR}/varlo65c.bin"
    DEPENDS "${BRISEL_FIRMWARE_VARLO65_DIGESTS}"
    MADE_FROM varlo65)
  if(varlo65_translation_AVAILABLE)
    set(BRISEL_VARLO65_TRANSLATED ON)
    target_compile_definitions(machine_varlo65 PRIVATE BRISEL_VARLO65_TRANSLATED=1)
  endif()
endif()
