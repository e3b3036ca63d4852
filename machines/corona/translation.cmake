# The Corona's translated firmware, generated at build time from the image in the ROM folder
# when it is present (BRISEL_FIRMWARE_CORONA_PRESENT, set by brisel_firmware). Makes the
# library corona_translation (handlers and the static tables cor_handler_table and
# cor_handler_table_b1, declared in cor_translation.h) and sets BRISEL_CORONA_TRANSLATED to
# ON; otherwise OFF and the unit runs on its all-stub tables. The unit provides the glue the
# handlers call: cor_untranslated_stub, cor_exit_stub, cor_bus_read, cor_bus_write and
# cor_node_counter.
set(BRISEL_CORONA_TRANSLATED OFF)
if(BRISEL_FIRMWARE_CORONA_PRESENT AND COMMAND translate65_add_translation)
  translate65_add_translation(corona_translation
    DESCRIPTION "${CMAKE_CURRENT_LIST_DIR}/translation.t65"
    IMAGE "${BRISEL_ROM_DIR}/corona.bin"
    DEPENDS "${BRISEL_FIRMWARE_CORONA_DIGESTS}"
    MADE_FROM corona)
  if(corona_translation_AVAILABLE)
    set(BRISEL_CORONA_TRANSLATED ON)
  endif()
endif()
