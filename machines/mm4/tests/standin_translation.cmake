# The stand-in firmware translated with the MM IV's own description, for the test that runs
# the unit translated against interpreted and for mm4_bench. The real stretches mean
# nothing in the stand-in: its own code regions (standin.cfg) replace them; every other
# setting stays the MM IV's. The handlers live in brisel::mm4::standin, so that they never
# meet the real translation when that is built in too; standin_table.cpp gives their glue,
# which forwards to the unit's.
file(READ "${CMAKE_CURRENT_SOURCE_DIR}/translation.t65" mm4_description)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/translation.t65")
string(REGEX REPLACE "\ntranslate[^\n]*" "\ntranslate 0x8003-0x8FFF 0xB690-0xB6AB 0xCE66-0xCE68 0xE742-0xE8FF"
       standin_description "${mm4_description}")
string(REGEX REPLACE "\nnamespace[^\n]*" "\nnamespace brisel::mm4::standin" standin_description
       "${standin_description}")
string(REGEX REPLACE "\nfiles[^\n]*" "\nfiles 2" standin_description "${standin_description}")
set(file "${CMAKE_CURRENT_BINARY_DIR}/standin.t65")
file(CONFIGURE OUTPUT "${file}" CONTENT "${standin_description}" @ONLY)
translate65_add_translation(mm4_standin_translation DESCRIPTION "${file}"
                            IMAGE "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin" PREFIX mm4 FILES 2)
if(mm4_standin_translation_AVAILABLE)
  brisel_library(mm4_standin_table tests/standin_table.cpp)
  target_link_libraries(mm4_standin_table PUBLIC machine_mm4 mm4_standin_translation)
  # Machine seconds and cycles per second on the stand-in, interpreted and translated.
  brisel_executable(mm4_bench bench/mm4_bench.cpp)
  target_link_libraries(mm4_bench PRIVATE mm4_standin_table mm4_standin)
endif()
