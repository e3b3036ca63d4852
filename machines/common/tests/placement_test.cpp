// The shared set-up path on a scripted machine: the replay from the power-on instantane and
// from the instantane store, a move the machine does not take ("saisie ratee", the store
// emptied), a board that differs when the replay mode is left or after the power-on
// instantane, the replay mode not shown, the power-cycle between the two attempts, and the
// fast path whose move is refused followed by the set-up path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machines/common/front_state.h"
#include "machines/common/placement.h"
#include "machines/common/reach_position.h"
#include "platform/process.h"

namespace brisel::machines {
namespace {

struct FakeSnapshot {
    int valid = 0;
    toolkit::RulesBoard board{};
};

// The machine: its own board, and the faults it is told to show.
struct Fake {
    toolkit::RulesBoard board{};
    int refuse_at = -1;         // enter_move refuses the move that would be the record's this one
    int refusals = 0;           // ... this many times
    int leave_mismatches = 0;   // leaving the replay mode spoils its board this many times
    int replay_mode_fails = 0;  // the replay mode is not shown this many times
    bool start_fails = false;
    bool power_on_spoilt = false;  // the power-on instantane holds another board
    int starts = 0, power_on_restores = 0, slot_restores = 0, entered = 0;
    std::vector<std::string> dumps;
};
Fake g_fake;
FrontState<FakeSnapshot> g_front;

toolkit::FrontEndUnit& unit() {
    static toolkit::FrontEndUnit u;
    return u;
}

toolkit::RulesBoard start_board() {
    toolkit::RulesBoard b{};
    toolkit::rules_init(&b);
    return b;
}

struct FakeAccess {
    static FrontState<FakeSnapshot>& front() { return g_front; }
    static toolkit::FrontEndUnit& io() { return unit(); }
    static void restore(const FakeSnapshot& s) {
        ++(&s == &g_front.power_on_snapshot ? g_fake.power_on_restores : g_fake.slot_restores);
        g_fake.board = s.board;
    }
    static void take(FakeSnapshot* s) { *s = {1, g_fake.board}; }
    static int enter_move(const toolkit::RulesMove& move, int) {
        if (g_fake.refusals > 0 && unit().record.count == g_fake.refuse_at) {
            --g_fake.refusals;
            return 0;
        }
        ++g_fake.entered;
        toolkit::RulesMove copy = move;
        toolkit::rules_make_move(&g_fake.board, &copy);
        return unit().game_record_move(&move);
    }
    static bool board_is(const toolkit::RulesBoard& b) {
        return std::memcmp(g_fake.board.squares, b.squares, sizeof b.squares) == 0;
    }
    static void status_dump(const char* label) { g_fake.dumps.push_back(label); }
    static void set_sensors(const toolkit::RulesBoard&) {}
    static int fen_set_up(const ReceivedPosition&) { return 0; }
    static int enter_replay_mode() {
        if (g_fake.replay_mode_fails > 0) {
            --g_fake.replay_mode_fails;
            return 0;
        }
        return 1;
    }
    static void leave_replay_mode() {
        if (g_fake.leave_mismatches > 0) {
            --g_fake.leave_mismatches;
            g_fake.board.squares[0] = 0;  // a rook the machine lost
        }
    }
    static int start() {
        ++g_fake.starts;
        g_fake.board = start_board();
        g_front.power_on_snapshot = {1, g_fake.board};
        if (g_fake.power_on_spoilt) g_front.power_on_snapshot.board.squares[1] = 0;
        return g_fake.start_fails ? 0 : 1;
    }
};

constexpr PlacementTexts kTexts{"fin du rejeu : echiquier different", "rejeu"};

class Placement : public ::testing::Test {
  protected:
    void SetUp() override {
        journal_ = ::testing::TempDir() + "placement_" + std::to_string(platform::process_id()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        std::remove(journal_.c_str());
        std::strcpy(unit().journal.journal_path, journal_.c_str());
        out_ = journal_ + ".out";
        unit().streams.machine_out = std::fopen(out_.c_str(), "wb");
        g_front.reset(&unit().record);
        g_fake = Fake{};
        FakeAccess::start();
        g_fake.starts = 0;
        g_front.powered_on = 1;
    }
    void TearDown() override {
        if (unit().streams.machine_out) std::fclose(unit().streams.machine_out);
        unit().streams.machine_out = nullptr;
        unit().journal.journal_path[0] = '\0';
        std::remove(journal_.c_str());
        std::remove(out_.c_str());
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }
    std::string journal() const { return read(journal_); }
    std::string output() {
        std::fflush(unit().streams.machine_out);
        return read(out_);
    }
    void receive(const std::vector<const char*>& moves) {
        p_ = ReceivedPosition{};
        for (size_t i = 0; i < moves.size(); ++i) std::strcpy(p_.moves[i], moves[i]);
        p_.move_count = static_cast<int>(moves.size());
    }
    int place_moves(const std::vector<const char*>& moves) {
        receive(moves);
        return place<FakeAccess>(p_, p_.move_count, kTexts);
    }
    bool holds_record() const { return FakeAccess::board_is(unit().record.board); }

    std::string journal_, out_;
    ReceivedPosition p_;
};

TEST_F(Placement, FromPowerOnThenFromTheStore) {
    ASSERT_EQ(place_moves({"e2e4", "e7e5", "g1f3"}), 1);
    EXPECT_EQ(g_fake.power_on_restores, 1);
    EXPECT_EQ(g_front.store.count, 4);  // slot 0 and one after each move
    EXPECT_EQ(g_front.in_step, 1);
    EXPECT_TRUE(holds_record());
    EXPECT_NE(journal().find("partie remise en place (3 coups) en "), std::string::npos) << journal();

    // Two moves shared: the slot after them, one move entered.
    g_fake.entered = 0;
    ASSERT_EQ(place_moves({"e2e4", "e7e5", "b1c3"}), 1);
    EXPECT_EQ(g_fake.power_on_restores, 1);
    EXPECT_EQ(g_fake.slot_restores, 1);
    EXPECT_EQ(g_fake.entered, 1);
    EXPECT_EQ(unit().record.count, 3);
    EXPECT_TRUE(holds_record());
}

// One fault on the first attempt or on both; on the power-on route or the store's.
TEST_F(Placement, FailedAttemptsAndTheSecondTry) {
    struct Case {
        const char* name;
        bool from_store;  // a stored game shares the first move
        int refuse_at, refusals, leave_mismatches, replay_mode_fails;
        bool start_fails, power_on_spoilt;
        int want;             // place's result
        const char* journal;  // a line the journal must hold
        const char* dump;     // the status dump's label, or null
        int want_starts;      // power-cycles
    };
    const Case cases[] = {
        {"move refused once", false, 1, 1, 0, 0, false, false, 1, "saisie ratee au coup 2 (e7e5)", nullptr,
         1},
        {"move refused always", false, 1, 9, 0, 0, false, false, 0, "saisie ratee au coup 2 (e7e5)", nullptr,
         2},
        {"stored game, move refused", true, 1, 1, 0, 0, false, false, 1, "saisie ratee au coup 2 (e7e5)",
         nullptr, 1},
        {"board differs on leaving", false, -1, 0, 1, 0, false, false, 1,
         "fin du rejeu : echiquier different", "rejeu", 1},
        {"stored game, board differs", true, -1, 0, 1, 0, false, false, 1,
         "fin du rejeu : echiquier different", "rejeu", 1},
        {"board differs always", false, -1, 0, 9, 0, false, false, 0, "fin du rejeu : echiquier different",
         "rejeu", 2},
        {"replay mode not shown", false, -1, 0, 0, 1, false, false, 1, "remise en place ratee, essai 1",
         nullptr, 1},
        {"power-cycle fails", false, 1, 9, 0, 0, true, false, 0, "remise en place ratee, essai 1", nullptr,
         1},
        {"power-on instantane differs", false, -1, 0, 0, 0, false, true, 0,
         "nouvelle partie : echiquier de l'instantane different", "nouvelle", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.from_store) {
            ASSERT_EQ(place_moves({"e2e4", "d7d5"}), 1);
        }
        g_fake.refuse_at = c.refuse_at;
        g_fake.refusals = c.refusals;
        g_fake.leave_mismatches = c.leave_mismatches;
        g_fake.replay_mode_fails = c.replay_mode_fails;
        g_fake.start_fails = c.start_fails;
        g_fake.power_on_spoilt = c.power_on_spoilt;
        if (c.power_on_spoilt) g_front.power_on_snapshot.board.squares[1] = 0;
        g_fake.starts = 0;
        const int slot_restores = g_fake.slot_restores;

        EXPECT_EQ(place_moves({"e2e4", "e7e5", "g1f3"}), c.want);
        const std::string j = journal();
        EXPECT_NE(j.find(c.journal), std::string::npos) << j;
        if (c.dump != nullptr) {
            ASSERT_FALSE(g_fake.dumps.empty());
            EXPECT_EQ(g_fake.dumps.front(), c.dump);
        }
        EXPECT_EQ(g_fake.starts, c.want_starts);
        if (c.want == 1) {
            EXPECT_TRUE(holds_record());
            EXPECT_EQ(unit().record.count, 3);
            EXPECT_EQ(g_front.store.count, 4);
            // A failed attempt empties the store: the second one starts from power-on.
            EXPECT_EQ(g_fake.slot_restores, slot_restores + (c.from_store ? 1 : 0));
            EXPECT_NE(j.find("partie remise en place (3 coups) en "), std::string::npos) << j;
        } else {
            EXPECT_EQ(g_front.store.count, 0);
            EXPECT_EQ(g_front.in_step, 0);
            EXPECT_NE(output().find("info string echiquier de la machine different de la partie"),
                      std::string::npos);
        }
        TearDown();
    }
}

// The fast path's move refused: the in-step flag drops, so the next try takes the set-up
// path, which brings the machine to the game from power-on.
TEST_F(Placement, AFailedFastPathLeavesTheRetryToTheSetUp) {
    ASSERT_EQ(place_moves({"e2e4", "e7e5"}), 1);
    receive({"e2e4", "e7e5", "g1f3"});
    ASSERT_TRUE(fast_path_applies(g_front, unit().record, p_, p_.move_count));
    g_fake.refuse_at = 2;
    g_fake.refusals = 1;
    EXPECT_EQ(fast_path_enter<FakeAccess>(p_, p_.move_count), 0);
    EXPECT_EQ(g_front.in_step, 0);
    EXPECT_FALSE(fast_path_applies(g_front, unit().record, p_, p_.move_count));

    const int power_on_restores = g_fake.power_on_restores;
    EXPECT_EQ(place<FakeAccess>(p_, p_.move_count, kTexts), 1);
    EXPECT_EQ(unit().record.count, 3);
    EXPECT_TRUE(holds_record());
    // The store still held the two moves: the slot after them, one move entered.
    EXPECT_EQ(g_fake.power_on_restores, power_on_restores);
    EXPECT_EQ(g_fake.starts, 0);
}

}  // namespace
}  // namespace brisel::machines
