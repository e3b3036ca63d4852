# The MM IV's translated firmware, generated at build time from the image in the ROM folder
# when it is present (BRISEL_FIRMWARE_MM4_PRESENT, set by brisel_firmware). Makes the library
# mm4_translation (handlers and the static HandlerTable mm4_handler_table, declared in
# mm4_translation.h) and sets BRISEL_MM4_TRANSLATED to ON; otherwise OFF and the unit runs on
# its all-stub table. The unit provides the glue the handlers call: mm4_untranslated_stub,
# mm4_exit_stub, mm4_bus_read, mm4_bus_write and mm4_node_counter.
set(BRISEL_MM4_TRANSLATED OFF)
if(BRISEL_FIRMWARE_MM4_PRESENT AND COMMAND translate65_add_translation)
  translate65_add_translation(mm4_translation
    DESCRIPTION "${CMAKE_CURRENT_LIST_DIR}/translation.t65"
    IMAGE "${BRISEL_ROM_DIR}/mm4.bin"
    MADE_FROM mm4)
  if(mm4_translation_AVAILABLE)
    set(BRISEL_MM4_TRANSLATED ON)
  endif()
endif()
