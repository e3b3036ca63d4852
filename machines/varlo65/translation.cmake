# The Varlo65 C's translated firmware, generated at build time from the image in the ROM
# folder when it is present (BRISEL_FIRMWARE_VARLO65_PRESENT): the run function
# varlo_run_translated with its entry bitmap, added to machine_varlo65, and
# BRISEL_VARLO65_TRANSLATED set to ON; otherwise OFF and the unit runs on the interpreter.
set(BRISEL_VARLO65_TRANSLATED OFF)
if(BRISEL_FIRMWARE_VARLO65_PRESENT AND COMMAND translate65_add_onefn_translation)
  translate65_add_onefn_translation(machine_varlo65 NAME varlo65_translation
    DESCRIPTION "${CMAKE_CURRENT_LIST_DIR}/translation.t65"
    IMAGE "${BRISEL_ROM_DIR}/varlo65c.bin"
    DEPENDS "${BRISEL_FIRMWARE_VARLO65_DIGESTS}"
    MADE_FROM varlo65)
  if(varlo65_translation_AVAILABLE)
    set(BRISEL_VARLO65_TRANSLATED ON)
    target_compile_definitions(machine_varlo65 PRIVATE BRISEL_VARLO65_TRANSLATED=1)
  endif()
endif()
