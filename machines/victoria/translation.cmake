# The Victoria's translated firmware, generated at build time from the image in the ROM
# folder when it is present (BRISEL_FIRMWARE_VICTORIA_PRESENT, set by brisel_firmware).
# Makes the library victoria_translation (handlers and the static HandlerTable vic_handler_table,
# declared in vic_translation.h) and sets BRISEL_VICTORIA_TRANSLATED to ON; otherwise OFF and
# the unit runs on its all-stub table. The unit provides the glue the handlers call:
# vic_untranslated_stub, vic_exit_stub, vic_bus_read, vic_bus_write and vic_node_counter.
set(BRISEL_VICTORIA_TRANSLATED OFF)
if(BRISEL_FIRMWARE_VICTORIA_PRESENT AND COMMAND translate65_add_translation)
  translate65_add_translation(victoria_translation
    DESCRIPTION "${CMAKE_CURRENT_LIST_DIR}/translation.t65"
    IMAGE "${BRISEL_ROM_DIR}/victoria.bin"
    DEPENDS "${BRISEL_FIRMWARE_VICTORIA_DIGESTS}")
  if(victoria_translation_AVAILABLE)
    set(BRISEL_VICTORIA_TRANSLATED ON)
  endif()
endif()
