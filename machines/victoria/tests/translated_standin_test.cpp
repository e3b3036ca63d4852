// The Victoria unit run on the stand-in firmware translated with the Victoria's own
// description, against the same machine interpreted: at every return of run until, with
// slices of varied lengths and key presses at fixed cycles, memory, registers, cycles, the
// tick state, the LEDs and the node count must be equal. Then a short game through the
// unit's UCI streams must give the same moves either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machines/victoria/tests/standin_tables.h"
#include "machines/victoria/tests/vic_differential.h"
#include "machines/victoria/tests/vic_session.h"

namespace brisel::victoria::test {
namespace {

using Table = StandInTable;

// The stand-in's run: the differential run on kStandIn0 with the table given, and the
// stand-in's count of its own moves.
struct StandInRun : MachineRun {
    uint8_t moves = 0;
};

StandInRun run_machine(Table table, uint32_t seed, uint64_t max_slice) {
    use_standin_table(table);
    StandInRun run;
    static_cast<MachineRun&>(run) = run_differential(kStandIn0, [] {}, seed, max_slice);
    run.moves = vic_machine().block.memory[0x05FF];
    return run;
}

struct DifferentialCase {
    const char* name;
    Table table;
    uint32_t seed;
    uint64_t max_slice;
};

class VictoriaTranslatedStandIn : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(VictoriaTranslatedStandIn, EqualsTheInterpreterAtEveryReturn) {
    const DifferentialCase& c = GetParam();
    const StandInRun interpreted = run_machine(Table::Interpreted, c.seed, c.max_slice);
    const StandInRun translated = run_machine(c.table, c.seed, c.max_slice);
    ASSERT_GT(interpreted.returns.back().nodes, 1000u) << "the stand-in should have searched";
    ASSERT_EQ(interpreted.moves, 1) << "the stand-in should have moved once";
    ASSERT_EQ(first_difference(interpreted, translated), "");
    // The translation did run: most instructions no longer reach the interpreter.
    EXPECT_LT(translated.passages * 4, interpreted.passages) << translated_entries() << " translated entries";
}

INSTANTIATE_TEST_SUITE_P(Slices, VictoriaTranslatedStandIn,
                         ::testing::Values(DifferentialCase{"NmosShort", Table::Nmos, 1, 150},
                                           DifferentialCase{"NmosMedium", Table::Nmos, 2, 5000},
                                           DifferentialCase{"NmosLong", Table::Nmos, 3, 400000},
                                           DifferentialCase{"CmosShort", Table::Cmos, 4, 150},
                                           DifferentialCase{"CmosMedium", Table::Cmos, 5, 5000},
                                           DifferentialCase{"CmosLong", Table::Cmos, 6, 400000}),
                         [](const ::testing::TestParamInfo<DifferentialCase>& info) {
                             return std::string(info.param.name);
                         });

// A short game through the unit's streams: the same moves translated as interpreted.
std::vector<std::string> play_game(Table table) {
    use_standin_table(table);
    UciSession s(kStandIn0);
    return machines::testing::play_against_fixed_replies(s, 200);
}

TEST(VictoriaTranslatedStandInGame, SameBestMovesAsInterpreted) {
    const std::vector<std::string> interpreted = play_game(Table::Interpreted);
    const std::vector<std::string> translated = play_game(Table::Cmos);
    ASSERT_EQ(interpreted.size(), 3u);
    EXPECT_EQ(interpreted[0], "bestmove b1c3");
    EXPECT_EQ(translated, interpreted);
    use_standin_table(Table::Interpreted);
}

}  // namespace
}  // namespace brisel::victoria::test
