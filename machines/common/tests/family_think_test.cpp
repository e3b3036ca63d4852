// The family's think loop on a scripted machine: the deadline and "stop" acting on a pass
// whose second reading of the display differed, ENT at the first pass on a stop already
// raised, and the give-up when no move follows the forcing ENT (after its bounds, or when
// the answer is due).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machines/common/family_play.h"
#include "machines/common/real_clock.h"

namespace brisel::machines {
namespace {

// The scripted machine: before ENT its display shows two moves by turns (never the same
// twice in a row); after ENT it shows the first one steadily, or nothing.
struct Script {
    bool move_after_ent = true;
    int ent_presses = 0;
    long reads = 0;
    long reads_at_ent = -1;
    uint64_t cycles = 0;
    std::string dump;
    int in_step = 1;
    double start = real_seconds();
    toolkit::RulesMove first{}, second{};
};
Script g_script;

toolkit::FrontEndUnit& unit() {
    static toolkit::FrontEndUnit u;
    return u;
}

struct Marker {
    int value;
    bool operator==(const Marker&) const = default;
};

struct ScriptAccess {
    static constexpr uint64_t kReread = 200000;
    static constexpr uint64_t kSlice = 20000;
    static toolkit::FrontEndUnit& io() { return unit(); }
    static int& in_step() { return g_script.in_step; }
    static Marker marker() { return {0}; }
    static bool read_info(const toolkit::RulesBoard&, InfoRecord*) { return false; }
    static int read_move(toolkit::RulesMove* move) {
        Script& s = g_script;
        ++s.reads;
        if (s.ent_presses > 0) {
            if (!s.move_after_ent) return 0;
            *move = s.first;
            return 1;
        }
        // A loop that never reaches its time check would read on for ever: after 5 s the
        // move steadies, so that the test ends and fails on the ENT count.
        if (real_seconds() - s.start > 5.0) {
            *move = s.first;
            return 1;
        }
        *move = (s.reads & 1) != 0 ? s.first : s.second;
        return 1;
    }
    static void run_for(uint64_t cycles) { g_script.cycles += cycles; }
    static void press_ent() {
        ++g_script.ent_presses;
        if (g_script.reads_at_ent < 0) g_script.reads_at_ent = g_script.reads;
    }
    static double machine_seconds() { return static_cast<double>(g_script.cycles) / 1e6; }
    static uint64_t node_counter() { return 0; }
    static uint64_t display_word() { return g_script.cycles; }
    static double speed() { return 0; }
    static void status_dump(const char* label) { g_script.dump = label; }
    static void move_piece(const toolkit::RulesMove&) {}
};

class FamilyThink : public ::testing::Test {
  protected:
    void SetUp() override {
        g_script = Script{};
        toolkit::RulesBoard start{};
        toolkit::rules_init(&start);
        toolkit::game_record_reset(&unit().record, &start);
        ASSERT_EQ(toolkit::rules_find_move(&start, "e2e4", &g_script.first), 1);
        ASSERT_EQ(toolkit::rules_find_move(&start, "d2d4", &g_script.second), 1);
        unit().stop_flag.store(0);
        unit().answer_due = 0;
    }
    void TearDown() override { unit().answer_due = 0; }
};

TEST_F(FamilyThink, DeadlineActsOnPassesWhoseSecondReadingDiffered) {
    toolkit::RulesMove out{};
    EXPECT_EQ(family_think<ScriptAccess>(Marker{0}, 0.05, 0, &out), 1);
    EXPECT_EQ(g_script.ent_presses, 1);
    EXPECT_TRUE(out == g_script.first);
    EXPECT_EQ(unit().record.count, 1);
}

TEST_F(FamilyThink, StopAlreadyRaisedPressesEntAtTheFirstPass) {
    g_script.move_after_ent = true;
    unit().stop_flag.store(1);
    toolkit::RulesMove out{};
    EXPECT_EQ(family_think<ScriptAccess>(Marker{0}, 1000.0, 0, &out), 1);
    unit().stop_flag.store(0);
    EXPECT_EQ(g_script.ent_presses, 1);
    EXPECT_EQ(g_script.reads_at_ent, 2) << "the first pass reads the display twice";
}

TEST_F(FamilyThink, NoMoveAfterTheForcingEntGivesUpAfterMachineAndRealTime) {
    g_script.move_after_ent = false;
    const double t0 = real_seconds();
    toolkit::RulesMove out{};
    EXPECT_EQ(family_think<ScriptAccess>(Marker{0}, 0.0, 0, &out), 0);
    EXPECT_GE(real_seconds() - t0, kForcedReal);
    EXPECT_GT(ScriptAccess::machine_seconds(), kForcedMachine);
    EXPECT_EQ(g_script.ent_presses, 1);
    EXPECT_EQ(g_script.dump, "attente");
    EXPECT_EQ(g_script.in_step, 0);
    EXPECT_EQ(unit().record.count, 0);
}

}  // namespace
}  // namespace brisel::machines

namespace brisel::machines {
namespace {

TEST_F(FamilyThink, NoMoveAfterTheForcingEntGivesUpWhenTheAnswerIsDue) {
    g_script.move_after_ent = false;
    const double t0 = real_seconds();
    unit().answer_due = t0 + 0.2;
    toolkit::RulesMove out{};
    EXPECT_EQ(family_think<ScriptAccess>(Marker{0}, 0.1, 0, &out), 0);
    const double took = real_seconds() - t0;
    EXPECT_GE(took, 0.2) << "not before the answer is due";
    EXPECT_LT(took, kForcedReal) << "not the full wait after ENT";
    EXPECT_GE(ScriptAccess::machine_seconds(), kLeastWait);
    EXPECT_EQ(g_script.ent_presses, 1);
    EXPECT_EQ(g_script.dump, "attente");
    EXPECT_EQ(g_script.in_step, 0);
}

}  // namespace
}  // namespace brisel::machines
