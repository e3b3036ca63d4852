# The stand-in firmware translated with the Varlo65 C's own description, for the tests that
# run the unit translated against interpreted and for varlo65_bench. The real coverage means
# nothing in the stand-in: its own code stretches (standin.cfg and the segments' extents)
# replace it, and the checks of the real image are left out; every other setting stays the
# unit's. The run function is brisel::varlo65::standin::varlo_standin_run_translated.
file(READ "${CMAKE_CURRENT_SOURCE_DIR}/translation.t65" varlo_description)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/translation.t65")
string(REGEX REPLACE "\n(translate|expect_[a-z]+|machine)[^\n]*" "" standin_description "${varlo_description}")
string(REGEX REPLACE "\nbank 0" "\nbank 0
translate 0x8013-0x8064 0x80D5-0x812C 0x81D7 0x81D8-0x8226 0x8459-0x845F 0x8460-0x8633
translate 0x8ED9-0x8F06 0x8F07-0x906F 0x99C5-0x99C7 0x99C8-0x9B24 0xB096 0xBDBB-0xBDC6
translate 0xCEBB-0xCEBE 0xD679-0xD67B 0xFE52
translate 0x8000-0x8001 0xD710-0xD712 0xA000-0xA00F" standin_description "${standin_description}")
string(REGEX REPLACE "\nprefix[^\n]*" "\nprefix varlo_standin" standin_description "${standin_description}")
string(REGEX REPLACE "\nnamespace[^\n]*" "\nnamespace brisel::varlo65::standin" standin_description
       "${standin_description}")
string(REGEX REPLACE "\nfunction[^\n]*" "\nfunction varlo_standin_run_translated" standin_description
       "${standin_description}")
set(file "${CMAKE_CURRENT_BINARY_DIR}/standin.t65")
file(CONFIGURE OUTPUT "${file}" CONTENT "${standin_description}" @ONLY)
brisel_library(varlo65_standin_translation tests/standin_translation.cpp)
target_link_libraries(varlo65_standin_translation PUBLIC machine_varlo65)
translate65_add_onefn_translation(varlo65_standin_translation NAME varlo65_standin_onefn DESCRIPTION "${file}"
                                  IMAGE "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin"
                                  DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin")
if(NOT varlo65_standin_onefn_AVAILABLE)
  message(STATUS "translate65 not available: the Varlo65 C stand-in translation and its tests are left out")
endif()
