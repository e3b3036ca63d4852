# The stand-in firmware translated with the stand-in's description (translation.cmake), for
# the test that runs the unit translated against interpreted. The handlers live in a
# namespace of their own (brisel::victoria::standin) so that they never meet the real
# translation when that is built in too; the test supplies their glue, which forwards to the
# unit's. Two variants: "nmos" exactly as the Victoria's (the stand-in's 65C02-only
# instructions then go to the interpreter) and "cmos", all translated.
string(REGEX REPLACE "\nnamespace[^\n]*" "\nnamespace brisel::victoria::standin_@set@" standin_description
       "${victoria_standin_description}")
string(REGEX REPLACE "\nfiles[^\n]*" "\nfiles 4" standin_description "${standin_description}")

set(standin_translations_available TRUE)
set(standin_translation_libs "")
foreach(set IN ITEMS nmos cmos)
  string(REPLACE "@set@" "${set}" text "${standin_description}")
  string(REGEX REPLACE "\ninstruction_set[^\n]*" "\ninstruction_set ${set}" text "${text}")
  set(file "${CMAKE_CURRENT_BINARY_DIR}/standin_${set}.t65")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${text}" @ONLY)
  translate65_add_translation(victoria_standin_${set} DESCRIPTION "${file}"
                              IMAGE "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin" PREFIX vic FILES 4)
  if(NOT victoria_standin_${set}_AVAILABLE)
    set(standin_translations_available FALSE)
  endif()
  list(APPEND standin_translation_libs victoria_standin_${set})
endforeach()

if(standin_translations_available)
  brisel_library(victoria_standin_tables tests/standin_tables.cpp)
  target_link_libraries(victoria_standin_tables PUBLIC machine_victoria ${standin_translation_libs})
  # victoria_bench then also prints the translated figures.
  target_link_libraries(victoria_bench PRIVATE victoria_standin_tables)
  target_compile_definitions(victoria_bench PRIVATE VIC_BENCH_TRANSLATED=1)
  brisel_test(victoria_translation_tests SOURCES tests/translated_standin_test.cpp
              LIBS victoria_standin_tables victoria_standin machine_test_support)
else()
  message(STATUS "Victoria: no translator for this build; victoria_translation_tests are left out")
endif()
