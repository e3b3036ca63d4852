// The Victoria unit itself behind the machine table, on its stand-in firmware: the real
// unit main, its reader and its front end on the ensemble's pipes and threads.
#include <gtest/gtest.h>

#include <string>

#include "ensemble/position_reader.h"
#include "ensemble/tests/rig.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/unit.h"

namespace brisel::victoria::test {
extern const uint8_t kStandIn0[32768];  // moves on Stop
}

namespace brisel::ensemble {
namespace {

bool legal_in(const std::string& position_line, const std::string& move) {
    GoState g;
    const char* refusal = nullptr;
    if (ens_read_position(position_line.c_str(), g, &refusal) == 0) return false;
    RulesMove m{};
    return find_move(g.board, move.c_str(), &m);
}

TEST(VictoriaUnit, PlaysItsMovesThroughTheEnsemble) {
    victoria::vic_install_stand_in_firmware(victoria::test::kStandIn0);
    const machines::UnitInterface* units[kMachineCount] = {};
    units[4] = &victoria_unit();
    testing::set_judge({});
    testing::Rig rig(units);
    rig.ens().uciok_wait_seconds = 30;
    rig.ens().readyok_wait_seconds = 60;
    rig.send("uci");
    rig.send("isready");
    ASSERT_EQ(rig.ens().machine_table[4].alive, 1);
    EXPECT_EQ(rig.output().back(), "readyok");
    // The machine answers some time after its go time: it stops its search, then the stand-in
    // shows its move, all in emulated time paced at the machines' speed. On a loaded machine,
    // with the sanitizers or under wine, that takes more than the 0.45 s that the slice and the
    // grace after it leave by default, and the answer is thrown away as late. The ensemble's
    // estimate of that delay is set to a margin that holds under load: a slice of 6.7 s and a
    // go time of 1.55 s (as without the margin) leave the answer 5.5 s; without load the
    // machine answers early and the move ends at once.
    rig.ens().machine_table[4].overhead = 5.0;
    std::string line = "position startpos moves";
    for (int ply = 0; ply < 3; ++ply) {
        rig.send(line);
        rig.send("go movetime 8000");
        std::string move = rig.last_bestmove();
        ASSERT_TRUE(legal_in(line, move)) << line << " / " << move;
        // The machine is the only one present: its legal proposal is retained.
        EXPECT_STREQ(rig.ens().machine_table[4].move, move.c_str()) << line;
        EXPECT_EQ(rig.output_starting("info string Brisel RT").back(),
                  "info string Brisel RT : 1 machine(s), 1 proposition(s) distincte(s) [un seul]");
        line += " " + move;
    }
    EXPECT_EQ(rig.ens().machine_table[4].pending, 0);
    victoria::vic_install_stand_in_firmware(nullptr);
}

}  // namespace
}  // namespace brisel::ensemble
