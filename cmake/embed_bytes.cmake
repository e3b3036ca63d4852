# Writes a C++ source holding the bytes of INPUT as NAMESPACE::NAME (cmake -P).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
"// Assembled at build time.\n#include <cstdint>\nnamespace ${NAMESPACE} {\nextern const uint8_t ${NAME}[${size}];\nalignas(64) const uint8_t ${NAME}[${size}] = {${bytes}};\n}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
