# varlo65_standin_description(<out-var> <file> [<prefix> <namespace> <function>]): writes
# <file>, the Varlo65 C's own description (translation.t65) for the stand-in firmware, and
# sets <out-var> to the file. The real coverage means nothing in the stand-in: its own code
# stretches (standin.cfg and the segments' extents) replace it, and the checks of the real
# image (the machine and its expect_* counts) are left out; every other setting stays the
# unit's. Given, <prefix>, <namespace> and <function> rename the translation.
function(varlo65_standin_description out_var file)
  set(source "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../translation.t65")
  file(READ "${source}" description)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  string(REGEX REPLACE "\n(translate|expect_[a-z]+|machine)[^\n]*" "" description "${description}")
  string(REGEX REPLACE "\nbank 0" "\nbank 0
translate 0x8013-0x8064 0x80D5-0x812C 0x81D7 0x81D8-0x8226 0x8459-0x845F 0x8460-0x8633
translate 0x8ED9-0x8F06 0x8F07-0x906F 0x99C5-0x99C7 0x99C8-0x9B24 0xB096 0xBDBB-0xBDC6
translate 0xCEBB-0xCEBE 0xD679-0xD67B 0xFE52
translate 0x8000-0x8001 0xD710-0xD712 0xA000-0xA00F" description "${description}")
  if(ARGC GREATER 2)
    string(REGEX REPLACE "\nprefix[^\n]*" "\nprefix ${ARGV2}" description "${description}")
    string(REGEX REPLACE "\nnamespace[^\n]*" "\nnamespace ${ARGV3}" description "${description}")
    string(REGEX REPLACE "\nfunction[^\n]*" "\nfunction ${ARGV4}" description "${description}")
  endif()
  file(CONFIGURE OUTPUT "${file}" CONTENT "${description}" @ONLY)
  set(${out_var} "${file}" PARENT_SCOPE)
endfunction()
