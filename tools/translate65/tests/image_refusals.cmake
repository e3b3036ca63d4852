# The translators' refusals of an image that is not the one their description is made for
# (cmake -P, with TRANSLATE65, CHUNK65 and WORK_DIR): each names the machine, the image's
# file and what the user can do, as the ingest tool's refusal does. One row per refusal: the
# handler-table and one-function forms of translate65 and chunk65, each on an image of RTS
# instructions whose figures are not the description's.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/out")
string(REPEAT "`" 32768 rts)  # 0x60, RTS
file(WRITE "${WORK_DIR}/high.bin" "${rts}")
file(WRITE "${WORK_DIR}/whole.bin" "${rts}${rts}")

set(map "namespace a\nram 0x0000-0x0FFF\nmachine Banc d'essai 7\nbank 0\n")
file(WRITE "${WORK_DIR}/handlers.t65"
     "prefix wx\nimage_base 0x8000\nrom 0x8000-0xFFFF\n${map}translate 0x8000-0xFFFF\nentry 0x8000\nexpect_translated 2\n")
file(WRITE "${WORK_DIR}/onefn.t65"
     "scheme onefn\nprefix wy\nbinding a::B\nglue a.h\nimage_base 0x8000\nrom 0x8000-0xFFFF\nvector 0xFFFE\n"
     "${map}translate 0x8000-0xFFFF\nentry 0x8000\nexpect_native 2\n")
file(WRITE "${WORK_DIR}/chunks.c65"
     "prefix wz\nimage_base 0x0000\nrom 0x2000-0xFFFF\nchunks 1\nidle_loop 0x4000\n${map}"
     "translate 0x2000-0xFFFF\nentry 0x4000\n")

set(failures "")
set(rows "${TRANSLATE65}|handlers.t65|high.bin" "${TRANSLATE65}|onefn.t65|high.bin" "${CHUNK65}|chunks.c65|whole.bin")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 tool)
  list(GET row 1 description)
  list(GET row 2 image)
  execute_process(COMMAND "${tool}" --description "${WORK_DIR}/${description}" --image "${WORK_DIR}/${image}"
                          --output-dir "${WORK_DIR}/out"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "the image file: ${WORK_DIR}/${image}\nPut the right image there, or remove the file to build \
Banc d'essai 7 as absent.\n" way_out)
  if(result EQUAL 0 OR NOT err MATCHES "Banc d'essai 7: [^\n]*not the image this translation is described for\n"
     OR way_out EQUAL -1)
    string(APPEND failures "${description}: no refusal with the way out (exit ${result}):\n${out}${err}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
