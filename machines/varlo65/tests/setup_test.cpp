// The choice of the set-up way on the stand-in firmware, called directly: one new move on
// the sensors, the start position at once, or a fresh power-on with POS and MEM.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machines/varlo65/firmware.h"
#include "machines/varlo65/machine.h"
#include "machines/varlo65/panel.h"
#include "machines/varlo65/play.h"
#include "machines/varlo65/power_on.h"
#include "machines/varlo65/ram.h"
#include "machines/varlo65/run_loop.h"
#include "machines/varlo65/tests/standin_images.h"
#include "machines/varlo65/unit_io.h"
#include "platform/process.h"
#include "toolkit/tokens.h"

namespace brisel::varlo65 {
namespace {

class VarloSetUp : public ::testing::Test {
  protected:
    void SetUp() override {
        journal_ = ::testing::TempDir() + "varlo_setup_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                   std::to_string(platform::process_id()) + ".txt";
        // The tests also check that a text is absent, so lines left from an earlier run under the
        // same name must go.
        std::remove(journal_.c_str());
        std::snprintf(varlo_io().journal.journal_path, sizeof varlo_io().journal.journal_path, "%s",
                      journal_.c_str());
        varlo_io().streams.machine_out = nullptr;
        varlo_front_reset();
        varlo_rom_path() = machines::RomPath{};
        varlo_module_path() = machines::RomPath{};
        // A seam left installed would stand in for the run function, and the firmware would not
        // execute.
        varlo_set_run_seam(nullptr);
        // The images have to be in place before varlo_start, which boots the machine from them.
        varlo_install_stand_in_firmware(test::kStandIn0);
        varlo_install_no_module();  // the stand-in plays without a book
        ASSERT_EQ(varlo_start(), 1);
    }
    void TearDown() override {
        varlo_io().journal.journal_path[0] = '\0';
        varlo_install_stand_in_firmware(nullptr);
        varlo_install_stand_in_module(nullptr);
    }
    // Stores a "position" line as the main does, and the go's boards.
    VarloGo position(const std::string& line) {
        // The tokenizer is given a writable, null-terminated buffer, so the line is copied and its
        // null added by hand.
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        char* tokens[64];
        const int n = toolkit::split_tokens(text.data(), tokens, 64);
        machines::PositionNote note{};
        machines::received_position_parse(&varlo_front().received, tokens, n, &note);
        VarloGo go{};
        machines::received_start_board(varlo_front().received, &go.setup_board);
        // setup_board keeps the position before the move list, while board is carried on to the
        // position to be searched.
        go.board = go.setup_board;
        EXPECT_LT(machines::received_play_moves(varlo_front().received, &go.board), 0);
        // Generated only after the moves are played, since the list must belong to the final
        // position.
        go.legal_count = toolkit::rules_generate_moves(&go.board, go.legal);
        go.budget = 5;
        return go;
    }
    // Reads the whole file anew at each call, so the text grows during a test. A file that cannot
    // be opened gives an empty string.
    std::string journal() const {
        std::ifstream in(journal_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool has(const std::string& text, const char* part) {
        return text.find(part) != std::string::npos;
    }

    std::string journal_;
};

TEST_F(VarloSetUp, StartPositionRightAfterPowerOnPressesOnlyEnt) {
    const uint64_t before = varlo_cpu().cycles;
    EXPECT_EQ(varlo_set_up(position("position startpos")), SetUp::kSearchingAfterEnt);
    // The press accounts for two key-hold times. The few cycles above that leave room for a run
    // that passes its target by part of an instruction.
    EXPECT_GE(varlo_cpu().cycles - before, 2 * kKeyHold);  // one press, and nothing more
    EXPECT_LT(varlo_cpu().cycles - before, 2 * kKeyHold + 16);
    EXPECT_EQ(varlo_state(), kStateThinking);
    EXPECT_FALSE(has(journal(), "partie remise en place"));
}

TEST_F(VarloSetUp, AMachineRunningAnHourOrMoreIsPoweredOnAfresh) {
    // The count is moved by hand instead of emulating the time.
    varlo_cpu().cycles = kFreshStartLimit + 1;
    // The next NMI has to move along with the count, to the first multiple of the period above it.
    // Left behind, it would be overdue, and one NMI after another would be taken to catch up. With
    // a period of 8,192, a count of 20,000 gives 24,576.
    g_varlo.next_nmi = (varlo_cpu().cycles / kNmiPeriod + 1) * kNmiPeriod;
    EXPECT_EQ(varlo_set_up(position("position startpos")), SetUp::kSearchingAfterEnt);
    EXPECT_TRUE(has(journal(), "partie remise en place (0 coups)"));
    // The power-on starts the cycle count again, which shows that the machine really was
    // restarted.
    EXPECT_LT(varlo_cpu().cycles, kFreshStartLimit);
}

TEST_F(VarloSetUp, OneNewMoveIsEnteredOnTheSensorsWithoutEnt) {
    // The machine starts thinking by itself once the move is entered, so pressing ENT is not part
    // of this way.
    EXPECT_EQ(varlo_set_up(position("position startpos moves e2e4")), SetUp::kSearchingOnItsOwn);
    EXPECT_EQ(varlo_game().count, 1);
    EXPECT_STREQ(varlo_game().moves[0], "e2e4");
    EXPECT_EQ(varlo_state(), kStateThinking);
    EXPECT_FALSE(has(journal(), "partie remise en place"));
}

TEST_F(VarloSetUp, ABusyMachineOrAnotherGameGoesThroughPowerOn) {
    // The machine still thinks (state 1) when a one-new-move position arrives.
    ASSERT_EQ(varlo_set_up(position("position startpos")), SetUp::kSearchingAfterEnt);
    // The position adds just one move to the recorded game and would suit the sensors; only the
    // busy machine rules that out.
    EXPECT_EQ(varlo_set_up(position("position startpos moves e2e4")), SetUp::kSearchingAfterEnt);
    EXPECT_TRUE(has(journal(), "partie remise en place (1 coups)"));
    EXPECT_EQ(varlo_game().count, 1);
    // A game that is not the record's: MEM with every move.
    EXPECT_EQ(varlo_set_up(position("position startpos moves d2d4 d7d5 c2c4")), SetUp::kSearchingAfterEnt);
    EXPECT_TRUE(has(journal(), "partie remise en place (3 coups)"));
    EXPECT_EQ(varlo_game().count, 3);
    // Checks the firmware's own board in RAM, not just the record kept by the front end.
    EXPECT_EQ(varlo_board_matches(varlo_game().board), 1);
}

TEST_F(VarloSetUp, AFenIsSetUpThroughPosAndItsMovesThroughMem) {
    // After both moves go.board has the pawn on e4 and the king on d7, which is what the machine's
    // RAM must show at the end.
    const VarloGo go = position("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4 e8d7");
    EXPECT_EQ(varlo_set_up(go), SetUp::kSearchingAfterEnt);
    EXPECT_TRUE(has(journal(), "partie remise en place (2 coups, depuis une FEN)"));
    // The front end remembers which FEN the machine was set up from.
    EXPECT_STREQ(varlo_front().setup_text, varlo_front().received.fen_text);
    EXPECT_EQ(varlo_game().count, 2);
    EXPECT_EQ(varlo_board_matches(go.board), 1);
}

}  // namespace
}  // namespace brisel::varlo65
