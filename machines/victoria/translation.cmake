# The Victoria's translated firmware, generated at build time from the image in the ROM
# folder when it is present (BRISEL_FIRMWARE_VICTORIA_PRESENT, set by brisel_firmware).
# Makes the library victoria_translation (handlers and the static HandlerTable vic_handler_table,
# declared in vic_translation.h) and sets BRISEL_VICTORIA_TRANSLATED to ON; otherwise OFF and
# the unit runs on its all-stub table. The unit provides the glue the handlers call:
# vic_untranslated_stub, vic_exit_stub, vic_bus_read, vic_bus_write and vic_node_counter.
#
# The stand-in firmware's description is the Victoria's without what belongs to the real
# image (its entry points, always-interpreted list, followed branches, figures and the name
# they report): the stand-in's two entries, reset and interrupt, replace them, and every
# other setting stays the Victoria's. With BRISEL_TEST_STANDIN_TRANSLATIONS (the tests' lane,
# which puts the stand-in in the image's place) the built-in image is translated with it.
file(READ "${CMAKE_CURRENT_LIST_DIR}/translation.t65" victoria_description)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/translation.t65")
string(REGEX REPLACE "\n(entry|interpret|follow_taken|expect_[a-z]+|machine)[^\n]*" "" victoria_standin_description
       "${victoria_description}")
string(APPEND victoria_standin_description "entry 0xFF00 0xFF10\n")

set(BRISEL_VICTORIA_TRANSLATED OFF)
if(BRISEL_FIRMWARE_VICTORIA_PRESENT AND COMMAND translate65_add_translation)
  set(victoria_translation_description "${CMAKE_CURRENT_LIST_DIR}/translation.t65")
  if(BRISEL_TEST_STANDIN_TRANSLATIONS)
    set(victoria_translation_description "${CMAKE_CURRENT_BINARY_DIR}/translation_standin.t65")
    file(CONFIGURE OUTPUT "${victoria_translation_description}" CONTENT "${victoria_standin_description}" @ONLY)
  endif()
  translate65_add_translation(victoria_translation
    DESCRIPTION "${victoria_translation_description}"
    IMAGE "${BRISEL_ROM_DIR}/victoria.bin"
    MADE_FROM victoria)
  if(victoria_translation_AVAILABLE)
    set(BRISEL_VICTORIA_TRANSLATED ON)
  endif()
endif()
