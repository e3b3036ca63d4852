// Power-on and the front end's presses on the stand-in firmware: the level chosen with the
// level key and square a8, the power-on instantane, the counts, and moves entered in MEM
// mode (castling, en passant, promotion) and in play mode, each checked on the machine.
#include <gtest/gtest.h>

#include <string>

#include "machines/modena/display.h"
#include "machines/modena/front_ops.h"
#include "machines/modena/game.h"
#include "machines/modena/instantane.h"
#include "machines/modena/machine.h"
#include "machines/modena/power_on.h"
#include "machines/modena/run_loop.h"
#include "machines/modena/tests/mod_fixture.h"
#include "machines/modena/tests/standin_images.h"

namespace brisel::modena::test {
namespace {

// The text is copied into the returned string, so it holds what the display showed at the moment
// of the call and later presses do not change it.
std::string display() {
    char text[kDisplayRoom];
    mod_read_afficheur(text, nullptr);
    return text;
}

// The image goes in after the base set-up has reset the front end, and the base tear-down takes it
// out again. The machine is left unstarted: each test calls mod_start itself, which lets it change
// the image first.
class ModPowerOn : public ModFixture {
  protected:
    void SetUp() override {
        ModFixture::SetUp();
        mod_install_stand_in_firmware(kStandIn0);
    }
};

TEST_F(ModPowerOn, BootsToLevelA8WithTheStartPositionAndItsInstantane) {
    ASSERT_EQ(mod_start(), 1) << journal();
    EXPECT_EQ(display(), "PLAy");
    // A lower bound: the boot, then three full presses, each a held and a released stretch. A
    // start that cut one short would fall below it.
    EXPECT_GE(mod_machine().core.cpu.cycles, kBootEnd + 3 * (kPressHeld + kPressReleased));
    EXPECT_EQ(mod_front().powered_on, 1);
    EXPECT_EQ(mod_front().in_step, 1);
    EXPECT_EQ(mod_game().count, 0);
    EXPECT_EQ(mod_front().power_on_snapshot.valid, 1);
    EXPECT_TRUE(has(journal(), "demarrage 1 : Mephisto Modena, niveau a8 (analyse), instantane garde"))
        << journal();
    // Back to the instantane after a move: the start position and "PLAy" again.
    mod_press_key(kKeyMem);
    EXPECT_EQ(display(), "MEM ");
    // Squares count from a1 = 0 along the ranks, so 12 = 8 * 1 + 4 is e2. Only the origin is
    // entered, which leaves a half-made move for the restore to undo.
    mod_press_square(12);
    EXPECT_EQ(display(), "E2--");
    // Set by hand rather than through mod_press_key, so that a key is still down when the restore
    // comes.
    mod_machine().io.key_byte = kKeyEnt;
    mod_snapshot_restore(mod_front().power_on_snapshot);
    EXPECT_EQ(mod_machine().io.key_byte, 0) << "a restore releases the keys";
    toolkit::RulesBoard start{};
    toolkit::rules_init(&start);
    EXPECT_TRUE(mod_board_is(start));
    EXPECT_EQ(display(), "PLAy");
}

TEST_F(ModPowerOn, LevelNotTakenFailsKeepsTheEarlierInstantaneAndCountsOn) {
    ASSERT_EQ(mod_start(), 1);
    mod_install_stand_in_firmware(kStandIn4);
    EXPECT_EQ(mod_start(), 0);
    EXPECT_EQ(mod_front().powered_on, 0);
    EXPECT_EQ(mod_front().power_on_snapshot.valid, 1);
    mod_install_stand_in_firmware(kStandIn0);
    ASSERT_EQ(mod_start(), 1);
    const std::string j = journal();
    EXPECT_TRUE(has(j, "niveau a8 non pris (afficheur [LE 7])")) << j;
    EXPECT_TRUE(has(j, "  afficheur niveau : [LE 7] echiquier rnbqkbnr/")) << j;
    EXPECT_TRUE(has(j, "demarrage 1 : Mephisto Modena")) << j;
    // The failed start uses up number 2 without a success line, so the next good one is 3.
    EXPECT_FALSE(has(j, "demarrage 2 : Mephisto Modena")) << j;
    EXPECT_TRUE(has(j, "demarrage 3 : Mephisto Modena")) << j;
}

TEST_F(ModPowerOn, WithoutAnImageTheMachineStaysOff) {
    if (brisel::firmware::modena().present()) GTEST_SKIP() << "the real image is built in";
    mod_install_stand_in_firmware(nullptr);
    EXPECT_EQ(mod_start(), 0);
    EXPECT_TRUE(
        has(journal(), "demarrage 1 : image du micrologiciel absente (modena.bin attendu a la construction)"))
        << journal();
}

// Each move entered in MEM mode is taken only when the machine's board then shows it: the
// presses of castling, en passant and promotion are the machine's own.
TEST_F(ModPowerOn, MovesEnteredInMemModeWithTheirSpecialPresses) {
    ASSERT_EQ(mod_start(), 1);
    mod_press_key(kKeyMem);
    ASSERT_EQ(display(), "MEM ");
    // One legal game, so the order matters: e5f6 takes en passant right after f7f5, e1g1 castles
    // once f1 and g1 are empty, g7h8n and c2d1q promote while capturing.
    const char* moves[] = {"e2e4", "d7d5", "e4e5", "f7f5", "e5f6", "g8h6",  "g1f3", "h6g8", "f1c4",
                           "d5d4", "e1g1", "d4d3", "f6g7", "b8c6", "g7h8n", "d3c2", "b1c3", "c2d1q"};
    for (const char* text : moves) {
        toolkit::RulesMove m{};
        // The text is looked up on the current board, so each move relies on the one before having
        // been recorded.
        ASSERT_EQ(toolkit::rules_find_move(&mod_game().board, text, &m), 1) << text;
        // The second argument is 0 in MEM mode and 1 in play mode.
        ASSERT_EQ(mod_enter_move(m, 0), 1) << text << "\n" << journal();
    }
    EXPECT_EQ(mod_game().count, 18);
    mod_press_key(kKeyConfirm);
    EXPECT_EQ(display(), "PLAy");
    EXPECT_FALSE(has(journal(), "pas de demande")) << journal();
}

TEST_F(ModPowerOn, PlayModeMoveThenTheMachinesAnswerOnItsBoard) {
    ASSERT_EQ(mod_start(), 1);
    toolkit::RulesMove m{};
    ASSERT_EQ(toolkit::rules_find_move(&mod_game().board, "e2e4", &m), 1);
    // Read before the move because the counter is not assumed to start at zero; only its growth
    // shows a search.
    const uint64_t nodes = mod_machine().nmi.node_counter;
    ASSERT_EQ(mod_enter_move(m, 1), 1) << journal();
    EXPECT_EQ(display(), "    ");
    mod_run_for(kClockHz / 2);
    EXPECT_GT(mod_machine().nmi.node_counter, nodes);
    EXPECT_GT(mod_machine().block.memory[0x0033], 0);
    mod_press_key(kKeyEnt);
    toolkit::RulesMove reply{};
    ASSERT_EQ(mod_read_move(&reply), 1) << display();
    char text[toolkit::rules_move_text_room];
    toolkit::rules_move_text(&reply, text);
    EXPECT_STREQ(text, "a7a6");
    const toolkit::RulesBoard before = mod_game().board;
    // The reply is only shown until its piece is moved on the machine's board; then "PLAy"
    // returns.
    mod_move_piece(before, reply, 1);
    EXPECT_EQ(display(), "PLAy");
}

}  // namespace
}  // namespace brisel::modena::test
