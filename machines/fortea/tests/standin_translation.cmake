# The stand-in firmware translated with the Forte A's own description, for the test that
# runs the unit in chunks against the empty translation. The chunks live in a namespace of
# their own (brisel::fortea::standin) so that they never meet the real translation when
# that is built in too; the test supplies their glue, which forwards to the unit's.
include("${CMAKE_CURRENT_LIST_DIR}/standin_description.cmake")
fortea_standin_description(standin_description_file "${CMAKE_CURRENT_BINARY_DIR}/standin.c65"
                           brisel::fortea::standin)
chunk65_add_translation(fortea_standin_chunks DESCRIPTION "${standin_description_file}"
                        IMAGE "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin" PREFIX fa CHUNKS 8)
if(fortea_standin_chunks_AVAILABLE)
  brisel_test(fortea_translation_tests SOURCES tests/translated_standin_test.cpp
              LIBS fortea_standin_chunks machine_fortea fortea_standin machine_test_support)
  if(TARGET fortea_bench)
    target_link_libraries(fortea_bench PRIVATE fortea_standin_chunks)
    target_compile_definitions(fortea_bench PRIVATE FA_BENCH_TRANSLATED=1)
  endif()
else()
  message(STATUS "Forte A: no chunk translator for this build; fortea_translation_tests are left out")
endif()
