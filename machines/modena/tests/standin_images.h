// The stand-in firmware images assembled at build time (tests/standin/standin.s), by mode:
// 0 moves on ENT, 1 never searches, 2 book move, 3 refuses POS, 4 shows "LE 7", 5 loses the
// rook of a1 when the MEM mode is left.
#pragma once

#include <cstdint>

namespace brisel::modena::test {

extern const uint8_t kStandIn0[32768];
extern const uint8_t kStandIn1[32768];
extern const uint8_t kStandIn2[32768];
extern const uint8_t kStandIn3[32768];
extern const uint8_t kStandIn4[32768];
extern const uint8_t kStandIn5[32768];

}  // namespace brisel::modena::test
