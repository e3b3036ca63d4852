// The stand-in firmware images assembled at build time (tests/standin/standin.s), by mode:
// 0 moves on ENT, 1 never searches, 2 book move, 3 refuses POS, 4 wrong level.
#pragma once

#include <cstdint>

namespace brisel::mm4::test {

extern const uint8_t kStandIn0[32768];
extern const uint8_t kStandIn1[32768];
extern const uint8_t kStandIn2[32768];
extern const uint8_t kStandIn3[32768];
extern const uint8_t kStandIn4[32768];
extern const uint8_t kStandIn5[32768];  // loses the second piece entered in the edit mode
extern const uint8_t kStandIn6[32768];  // loses the rook of a1 when the edit mode is left

}  // namespace brisel::mm4::test
