// The stand-in firmware images assembled at build time (tests/standin/standin.s), by mode:
// 0 plays; 1 never enters POS; 2 never takes a move; 3 never moves after ENT; 4 shows a
// from-square byte that is no 0x88 square.
#pragma once

#include <cstdint>

namespace brisel::varlo65::test {

extern const uint8_t kStandIn0[32768];
extern const uint8_t kStandIn1[32768];
extern const uint8_t kStandIn2[32768];
extern const uint8_t kStandIn3[32768];
extern const uint8_t kStandIn4[32768];

}  // namespace brisel::varlo65::test
