# The stand-in firmware translated with the Modena's own description, for the test that
# runs the unit translated against interpreted and for modena_bench. The real stretches
# mean nothing in the stand-in: its own code regions (standin.cfg, all but the routine left
# untranslated at 0xB600) replace them; every other setting stays the Modena's. The
# handlers live in brisel::modena::standin, so that they never meet the real translation;
# standin_table.cpp gives their glue, which forwards to the unit's.
file(READ "${CMAKE_CURRENT_SOURCE_DIR}/translation.t65" modena_description)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/translation.t65")
string(REGEX REPLACE "\ntranslate[^\n]*" "\ntranslate 0x91D2-0x91FF 0x9200-0x99FF 0xB70E-0xB710 0xC4EB-0xC5FF"
       standin_description "${modena_description}")
string(REGEX REPLACE "\nnamespace[^\n]*" "\nnamespace brisel::modena::standin" standin_description
       "${standin_description}")
string(REGEX REPLACE "\nfiles[^\n]*" "\nfiles 2" standin_description "${standin_description}")
set(file "${CMAKE_CURRENT_BINARY_DIR}/standin.t65")
file(CONFIGURE OUTPUT "${file}" CONTENT "${standin_description}" @ONLY)
translate65_add_translation(modena_standin_translation DESCRIPTION "${file}"
                            IMAGE "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin" PREFIX mod FILES 2)
if(modena_standin_translation_AVAILABLE)
  brisel_library(modena_standin_table tests/standin_table.cpp)
  target_link_libraries(modena_standin_table PUBLIC machine_modena modena_standin_translation)
  # Machine seconds and cycles per second on the stand-in, interpreted and translated, and
  # the real seconds of a set-up.
  brisel_executable(modena_bench bench/modena_bench.cpp)
  target_link_libraries(modena_bench PRIVATE modena_standin_table modena_standin)
endif()
