// The real MM IV image, built in: it boots to level 9 and plays a short game. Built only when
// the image is (label rom).
#include <gtest/gtest.h>

#include "machines/mm4/tests/mm4_session.h"

namespace brisel::mm4::test {
namespace {

TEST(Mm4Rom, BootsAndPlaysAShortGame) {
    UciSession s(nullptr);
    machines::testing::play_short_game(s, 4, 3000,
                                       "demarrage 1 : MM IV v7.10, niveau 9 (analyse), instantane garde");
}

}  // namespace
}  // namespace brisel::mm4::test
