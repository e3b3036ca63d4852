// Keys and moves on the sensor board, through a recording run seam: each run records its
// length with the key rows and sensor bytes the machine would see, and a scripted firmware
// answers in its RAM bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "machines/varlo65/machine.h"
#include "machines/varlo65/panel.h"
#include "machines/varlo65/ram.h"
#include "machines/varlo65/run_loop.h"
#include "machines/varlo65/unit_io.h"

namespace brisel::varlo65 {
namespace {

// Tests key presses and piece moves without running a processor. The panel code asks for time
// through the run seam; recording_run stores the inputs held during that run, moves the clock on,
// then lets g_firmware alter RAM as the machine's answer. The tests compare the list of runs with
// the expected sequence and check what the game record kept. The machine, the record and the two
// globals are shared, so SetUp must come before every case, including those inside a loop.
struct RecordedRun {
    uint64_t cycles;
    uint8_t key_rows[2];
    uint8_t sensors[8];
};

std::vector<RecordedRun> g_runs;
std::function<void(int)> g_firmware;  // called with the number of the run just made

// The target is an absolute cycle count, so the length is target minus the present clock. The
// inputs are copied before g_firmware is called, and its RAM changes are what the panel code finds
// on return. Runs are numbered from 1, as the push comes first.
int recording_run(uint64_t target) {
    RecordedRun r{target - g_varlo.core.cpu.cycles, {}, {}};
    std::memcpy(r.key_rows, g_varlo.io.key_rows, 2);
    std::memcpy(r.sensors, g_varlo.io.sensors, 8);
    g_runs.push_back(r);
    // Nothing else advances the clock here; without this the next recorded length would include
    // the earlier runs.
    g_varlo.core.cpu.cycles = target;
    if (g_firmware) g_firmware(static_cast<int>(g_runs.size()));
    return 0;
}

struct PanelFixture : ::testing::Test {
    toolkit::RulesBoard board{};
    void SetUp() override {
        g_runs.clear();
        g_firmware = nullptr;
        std::memset(g_varlo.memory, 0, sizeof g_varlo.memory);
        machines::mm4_io_power_on(g_varlo.io);
        // A start other than zero tells a run's length from its absolute target.
        g_varlo.core.cpu.cycles = 8;
        varlo_set_run_seam(recording_run);
        toolkit::rules_init(&board);
        toolkit::game_record_reset(&varlo_game(), &board);
        varlo_io().journal.journal_path[0] = '\0';
    }
    void TearDown() override {
        // The seam outlives the fixture, so it is taken out before another test can run the
        // machine through it.
        varlo_set_run_seam(nullptr);
        g_firmware = nullptr;
    }
    void set(const char* fen_placement_squares) {  // "e5P d5p" style: square and piece letter
        std::memset(board.squares, 0, sizeof board.squares);
        // Every entry takes exactly four characters, the last one included: without its closing
        // space the step of 4 would pass the terminator.
        for (const char* p = fen_placement_squares; *p != '\0'; p += 4) {
            const int s = (p[0] - 'a') + 8 * (p[1] - '1');
            const char* letters = "PNBRQKpnbrqk";
            const int i = static_cast<int>(std::strchr(letters, p[2]) - letters);
            // Letters 0 to 5 become 1 to 6 and letters 6 to 11 become -1 to -6: 'P' gives 1, 'p'
            // (6) gives -1, 'k' (11) gives -6.
            board.squares[s] = static_cast<int8_t>(i < 6 ? i + 1 : -(i - 5));
        }
        varlo_set_sensors(board.squares);
    }
    static uint8_t bit(int square) { return static_cast<uint8_t>(1u << (square & 7)); }
};

TEST_F(PanelFixture, AKeyPressHoldsItsBitThenReleasesTheWholeRow) {
    g_varlo.io.key_rows[1] = 0x01;  // another key of the row, held by hand
    varlo_press_key(13);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].cycles, kKeyHold);
    // Key 13 is bit 5 of row 1, as 13 = 8 + 5, so 0x20 joins the 0x01 already held. The release
    // then clears both bits.
    EXPECT_EQ(g_runs[0].key_rows[1], 0x21);
    EXPECT_EQ(g_runs[1].cycles, kKeyHold);
    EXPECT_EQ(g_runs[1].key_rows[1], 0x00);
    EXPECT_EQ(g_varlo.io.key_rows[0], 0);
    EXPECT_EQ(g_varlo.io.key_rows[1], 0);
    EXPECT_EQ(g_varlo.core.cpu.cycles, 8 + 2 * kKeyHold);
}

TEST_F(PanelFixture, SensorBytesShowOccupancyByRank) {
    varlo_set_sensors(board.squares);
    const uint8_t expected[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(g_varlo.io.sensors, expected, 8), 0);
    toolkit::RulesBoard empty{};
    varlo_set_sensors(empty.squares);
    for (uint8_t b : g_varlo.io.sensors) EXPECT_EQ(b, 0);
    // Setting the sensors only changes the inputs; time passes when the caller asks for a run.
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(PanelFixture, MoveSequencesOnTheSensors) {
    // A byte is a rank and a bit a file, a being bit 0. In e1g1 castling the king (0x10) and rook
    // (0x80) leave and f1 and g1 remain, 0x20 + 0x40 = 0x60, all within one run. In a capture the
    // target's bit goes out before it comes back, which shows the taken piece being lifted.
    struct Step {
        int byte;
        uint8_t value;
    };
    struct Case {
        const char* pieces;
        int ep_square;
        const char* from;
        const char* to;
        std::vector<Step> steps;  // sensor byte after each run
    } cases[] = {
        // plain move: lift, put
        {"e2P e1K e8k ", -1, "e2", "e4", {{1, 0x00}, {3, 0x10}}},
        // capture: lift, lift the taken piece, put
        {"e4P d5p e1K e8k ", -1, "e4", "d5", {{4, 0x08}, {4, 0x00}, {4, 0x08}}},
        // en passant: lift, lift the pawn behind the target, put
        {"e5P d5p e1K e8k ", 43, "e5", "d6", {{4, 0x08}, {4, 0x00}, {5, 0x08}}},
        {"d4p e4P e1K e8k ", 20, "d4", "e3", {{3, 0x10}, {3, 0x00}, {2, 0x10}}},
        // a pawn onto the e.p. square that is occupied is a capture
        {"e5P d6n e1K e8k ", 43, "e5", "d6", {{4, 0x00}, {5, 0x00}, {5, 0x08}}},
        // castling: four changes, one run
        {"e1K h1R e8k ", -1, "e1", "g1", {{0, 0x60}}},
        {"e8k a8r e1K ", -1, "e8", "c8", {{7, 0x0C}}},
        // a king's two-file move onto an occupied square is a capture
        {"e1K g1n e8k ", -1, "e1", "g1", {{0, 0x40}, {0, 0x00}, {0, 0x40}}},
    };
    for (const Case& c : cases) {
        SetUp();
        set(c.pieces);
        // Set after SetUp, which initialises the board again; set() replaces the squares alone.
        board.ep_square = c.ep_square;
        const int from = (c.from[0] - 'a') + 8 * (c.from[1] - '1');
        const int to = (c.to[0] - 'a') + 8 * (c.to[1] - '1');
        varlo_move_piece(board, from, to);
        // A wrong count must stop the test here, since the loop below indexes g_runs by the
        // expected steps.
        ASSERT_EQ(g_runs.size(), c.steps.size()) << c.pieces << c.from << c.to;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(g_runs[i].cycles, kBoardStep);
            EXPECT_EQ(g_runs[i].sensors[c.steps[i].byte], c.steps[i].value)
                << c.pieces << c.from << c.to << " " << i;
        }
    }
}

TEST_F(PanelFixture, EnteringAMoveWatchesTheFirmwareBytes) {
    // The plain move e2e4 uses runs 1 and 2 for lift and put, so run 3 is the first one spent
    // watching. A changed side byte counts as taken in these cases, even during the board steps; a
    // changed state counts from idle but not in edit mode.
    struct Case {
        const char* name;
        int state_before;
        std::function<void(int)> firmware;
        int taken;
        int promotion_presses;
    } cases[] = {
        {"side byte changes", kStateIdle,
         [](int run) {
             if (run == 5) g_varlo.memory[kRamSide] = 8;
         },
         1, 0},
        {"state goes to thinking", kStateIdle,
         [](int run) {
             if (run == 3) g_varlo.memory[kRamState] = 1;
         },
         1, 0},
        {"edit mode ignores the state", kStateEdit,
         [](int run) {
             if (run == 3) g_varlo.memory[kRamState] = 2;
         },
         0, 0},
        {"taken during the board steps", kStateIdle,
         [](int run) {
             if (run == 1) g_varlo.memory[kRamSide] = 8;
         },
         1, 0},
        {"never taken", kStateIdle, nullptr, 0, 0},
    };
    for (Case& c : cases) {
        SetUp();
        // Written after SetUp, which clears the whole memory.
        g_varlo.memory[kRamState] = static_cast<uint8_t>(c.state_before);
        g_firmware = c.firmware;
        toolkit::RulesMove move{};
        ASSERT_TRUE(toolkit::rules_find_move(&varlo_game().board, "e2e4", &move));
        EXPECT_EQ(varlo_enter_move(move), c.taken) << c.name;
        EXPECT_EQ(varlo_game().count, c.taken) << c.name;
        if (c.taken) {
            EXPECT_STREQ(varlo_game().moves[0], "e2e4");
        }
        if (!c.taken) {
            // A refusal comes only after the two board runs and all kWatchSteps watching runs.
            EXPECT_EQ(g_runs.size(), 2u + kWatchSteps) << c.name;
        }
        if (std::string(c.name) == "taken during the board steps") {
            EXPECT_EQ(g_runs.size(), 2u);
        }
    }
}

TEST_F(PanelFixture, APromotionPieceIsGivenOnceWhenTheMachineAsksForIt) {
    for (const char* text : {"e7e8q", "e7e8n"}) {
        SetUp();
        set("e7P a1K h3k ");
        // set() leaves the side, castling rights and en passant square of the start position, so
        // they are given here before the record copies the board.
        board.side = 1;
        board.castling = 0;
        board.ep_square = -1;
        toolkit::game_record_reset(&varlo_game(), &board);
        g_firmware = [](int run) {
            if (run == 2) g_varlo.memory[kRamState] = kStatePromotion;  // asks, and keeps asking
            if (run == 10) g_varlo.memory[kRamSide] = 8;
        };
        toolkit::RulesMove move{};
        ASSERT_TRUE(toolkit::rules_find_move(&varlo_game().board, text, &move));
        EXPECT_EQ(varlo_enter_move(move), 1);
        int presses = 0;
        // A press is one run with the bit held and one with the row cleared, so runs with a
        // non-zero row 1 count presses. The request stays up from run 2 to run 10, and a second
        // press would make this 2.
        for (const RecordedRun& r : g_runs) presses += r.key_rows[1] != 0 ? 1 : 0;
        EXPECT_EQ(presses, 1) << text;
        // Both keys lie in row 1: key 8 is bit 0 and key 13 is bit 5.
        const uint8_t expected = text[4] == 'q' ? 0x01 : 0x20;  // key 8 or key 13
        for (const RecordedRun& r : g_runs)
            if (r.key_rows[1] != 0) {
                EXPECT_EQ(r.key_rows[1], expected);
            }
        EXPECT_STREQ(varlo_game().moves[0], text);
    }
}

TEST_F(PanelFixture, AMoveNotTakenLeavesTheRecordAndJournalsTheStateOfThatMoment) {
    const std::string path = ::testing::TempDir() + "varlo_panel_journal.txt";
    std::remove(path.c_str());
    std::snprintf(varlo_io().journal.journal_path, sizeof varlo_io().journal.journal_path, "%s",
                  path.c_str());
    g_firmware = [](int run) {
        // The state becomes 4 long after the move was put down, so finding 4 in the journal shows
        // that it is read at the moment of giving up. Run 600 must stay within the 2 + kWatchSteps
        // runs of the attempt.
        if (run == 600) g_varlo.memory[kRamState] = 4;
    };
    const toolkit::RulesBoard before = varlo_game().board;
    toolkit::RulesMove move{};
    ASSERT_TRUE(toolkit::rules_find_move(&before, "g1f3", &move));
    EXPECT_EQ(varlo_enter_move(move), 0);
    EXPECT_EQ(varlo_game().count, 0);
    EXPECT_EQ(std::memcmp(varlo_game().board.squares, before.squares, 64), 0);
    varlo_io().journal.journal_path[0] = '\0';
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The zero fill and the byte held back from fread keep the text terminated.
    char text[256] = {};
    std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_NE(std::string(text).find("coup g1f3 non pris par la machine (etat 4)"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace brisel::varlo65
