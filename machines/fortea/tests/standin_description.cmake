# fortea_standin_description(<out-var> <file> <namespace>): writes <file>, the Forte A's own
# description (translation.c65) for the stand-in firmware, its chunks in <namespace>, and
# sets <out-var> to the file. The stand-in's search loop, entered only through a return
# address its interrupt routine writes, is an entry of its own; without it the loop and the
# idle loop it ends in are never reached.
function(fortea_standin_description out_var file namespace)
  set(source "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../translation.c65")
  file(READ "${source}" description)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  string(REGEX REPLACE "\nnamespace[^\n]*" "\nnamespace ${namespace}" description "${description}")
  string(APPEND description "entry 0x7D00\n")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${description}" @ONLY)
  set(${out_var} "${file}" PARENT_SCOPE)
endfunction()
