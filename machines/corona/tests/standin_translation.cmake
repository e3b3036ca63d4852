# The stand-in firmware translated with the Corona's own description, for the test that runs
# the unit translated against interpreted (the worked examples run in the translator's harness).
# The stand-in's reset and IRQ routines lie where the real image has them, so the real
# entries stay; the stand-in adds those of the code it reaches only through RAM or a
# computed jump. The handlers live in a namespace of their own (brisel::corona::standin) so
# that they never meet the real translation when that is built in too; the test supplies
# their glue, which forwards to the unit's.
file(READ "${CMAKE_CURRENT_SOURCE_DIR}/translation.t65" corona_description)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/translation.t65")
string(REGEX REPLACE "\nnamespace[^\n]*" "\nnamespace brisel::corona::standin" standin_description
       "${corona_description}")
string(REGEX REPLACE "\nfiles[^\n]*" "\nfiles 2" standin_description "${standin_description}")
string(REGEX REPLACE "\nhook 0x8A45" "\nhook 0x8A45\nentry 0x8A60" standin_description "${standin_description}")
string(APPEND standin_description "entry 0x8100 0x8110 0x8120 0x8130\n")
set(standin_file "${CMAKE_CURRENT_BINARY_DIR}/standin_translation.t65")
file(CONFIGURE OUTPUT "${standin_file}" CONTENT "${standin_description}" @ONLY)
translate65_add_translation(corona_standin_translation DESCRIPTION "${standin_file}"
                            IMAGE "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin")
if(corona_standin_translation_AVAILABLE)
  brisel_library(corona_standin_tables tests/standin_tables.cpp)
  target_link_libraries(corona_standin_tables PUBLIC machine_corona corona_standin_translation)
  brisel_test(corona_translation_tests SOURCES tests/translated_standin_test.cpp
              LIBS corona_standin_tables corona_standin machine_test_support)
  brisel_executable(corona_bench bench/corona_bench.cpp)
  target_link_libraries(corona_bench PRIVATE corona_standin_tables corona_standin)
else()
  message(STATUS "Corona: no translator for this build; corona_translation_tests are left out")
endif()
