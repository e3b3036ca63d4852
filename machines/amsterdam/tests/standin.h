// The stand-in firmware images (assembled at build time) and a fixture that boots one.
#pragma once

#include <cstdint>

#include "machines/amsterdam/dispatch.h"

namespace brisel::amsterdam::test {

extern const uint8_t kStandIn0[65536];  // plays
extern const uint8_t kStandIn1[65536];  // never moves
extern const uint8_t kStandIn2[65536];  // refuses every queen in set-up
extern const uint8_t kStandIn3[65536];  // ignores the first opponent move once, and in a replay
extern const uint8_t kStandIn4[65536];  // plays on its board, never shows the move
extern const uint8_t kStandIn5[65536];  // moves by itself after a delay the test sets; counts ENT
extern const uint8_t kStandIn6[65536];  // never shows "PLAY" at start-up

// Installs the image (with its translation, or none) and forgets any earlier power-on.
void use_stand_in(const uint8_t* image, const AmsTranslation* translation = nullptr);

}  // namespace brisel::amsterdam::test
