// The real Forte A image, built in: it boots to "niveau infini" and plays a short game.
// Built only when the image is (label rom).
#include <gtest/gtest.h>

#include "machines/fortea/tests/fa_session.h"

namespace brisel::fortea::test {
namespace {

TEST(FaRom, BootsAndPlaysAShortGame) {
    UciSession s(nullptr);
    machines::testing::play_short_game(
        s, 4, 3000, "demarrage 1 : Constellation Forte A, niveau infini, instantane garde");
}

}  // namespace
}  // namespace brisel::fortea::test
