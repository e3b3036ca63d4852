# The Modena's translated firmware, generated at build time from the image in the ROM folder
# when it is present (BRISEL_FIRMWARE_MODENA_PRESENT, set by brisel_firmware). Makes the
# library mod_translation (handlers and the static HandlerTable mod_handler_table, declared
# in mod_translation.h) and sets BRISEL_MODENA_TRANSLATED to ON; otherwise OFF and the unit
# runs on its all-stub table. The unit provides the glue the handlers call.
set(BRISEL_MODENA_TRANSLATED OFF)
if(BRISEL_FIRMWARE_MODENA_PRESENT AND COMMAND translate65_add_translation)
  translate65_add_translation(mod_translation
    DESCRIPTION "${CMAKE_CURRENT_LIST_DIR}/translation.t65"
    IMAGE "${BRISEL_ROM_DIR}/modena.bin"
    MADE_FROM modena)
  if(mod_translation_AVAILABLE)
    set(BRISEL_MODENA_TRANSLATED ON)
  endif()
endif()
