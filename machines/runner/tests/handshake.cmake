# Runs RUNNER UNIT with "uci" (or the lines of LINES, separated by "|") then the end of
# input, and prints what it answered.
set(input "uci\n")
if(DEFINED LINES)
  string(REPLACE "|" "\n" input "${LINES}\n")
endif()
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/handshake_${UNIT}_input.txt" "${input}")
execute_process(COMMAND "${RUNNER}" "${UNIT}"
                INPUT_FILE "${CMAKE_CURRENT_BINARY_DIR}/handshake_${UNIT}_input.txt"
                OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 60)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "runner ended with ${rc}")
endif()
