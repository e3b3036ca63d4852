# Runs RUNNER UNIT with "uci" then the end of input, and prints what it answered.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/handshake_input.txt" "uci\n")
execute_process(COMMAND "${RUNNER}" "${UNIT}"
                INPUT_FILE "${CMAKE_CURRENT_BINARY_DIR}/handshake_input.txt"
                OUTPUT_VARIABLE out RESULT_VARIABLE rc TIMEOUT 60)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "runner ended with ${rc}")
endif()
