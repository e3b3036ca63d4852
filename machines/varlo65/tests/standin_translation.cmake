# The stand-in firmware translated with the Varlo65 C's own description, for the tests that
# run the unit translated against interpreted and for varlo65_bench. The run function is
# brisel::varlo65::standin::varlo_standin_run_translated.
include("${CMAKE_CURRENT_LIST_DIR}/standin_description.cmake")
varlo65_standin_description(file "${CMAKE_CURRENT_BINARY_DIR}/standin.t65" varlo_standin
                            brisel::varlo65::standin varlo_standin_run_translated)
brisel_library(varlo65_standin_translation tests/standin_translation.cpp)
target_link_libraries(varlo65_standin_translation PUBLIC machine_varlo65)
translate65_add_onefn_translation(varlo65_standin_translation NAME varlo65_standin_onefn DESCRIPTION "${file}"
                                  IMAGE "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin"
                                  DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin")
if(NOT varlo65_standin_onefn_AVAILABLE)
  message(STATUS "translate65 not available: the Varlo65 C stand-in translation and its tests are left out")
endif()
