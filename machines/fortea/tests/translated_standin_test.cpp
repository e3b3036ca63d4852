// The stand-in firmware in chunks against the empty translation: the same script of key and
// square presses and run slices gives the same machine after every step (registers, cycles,
// RAM, tick, nodes, latches, LEDs), and a UCI game gives the same answers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "machines/fortea/panel.h"
#include "machines/fortea/tests/fa_session.h"
#include "machines/fortea/tests/standin_chunks.h"

namespace brisel::fortea::test {
namespace {

struct Seen {
    cpu65::Cpu65Block cpu;
    uint64_t ram_hash, irq_tick, nodes;
    uint8_t latch_1e00, latch_1f00, led[3];
    bool operator==(const Seen& o) const {
        return cpu.A == o.cpu.A && cpu.X == o.cpu.X && cpu.Y == o.cpu.Y && cpu.S == o.cpu.S &&
               cpu.P == o.cpu.P && cpu.PC == o.cpu.PC && cpu.cycles == o.cpu.cycles &&
               ram_hash == o.ram_hash && irq_tick == o.irq_tick && nodes == o.nodes &&
               latch_1e00 == o.latch_1e00 && latch_1f00 == o.latch_1f00 && std::memcmp(led, o.led, 3) == 0;
    }
};

uint64_t g_nodes_at_start = 0;

Seen seen() {
    const FaMachine& m = fa_machine();
    Seen s{};
    s.cpu = m.core.cpu;
    uint64_t h = 1469598103934665603ull;
    for (int a = 0; a < kRamSize; ++a) h = (h ^ m.mem[a]) * 1099511628211ull;
    s.ram_hash = h;
    s.irq_tick = m.irq_tick;
    s.nodes = m.nodes - g_nodes_at_start;  // the counter runs on from run to run
    s.latch_1e00 = m.io.latch_1e00;
    s.latch_1f00 = m.io.latch_1f00;
    std::memcpy(s.led, m.io.led_acc, 3);
    return s;
}

// Boot, level, a move played, thinking, Go, the machine's move carried out; a state after
// every step and after every one of many random slices.
std::vector<Seen> script(const chunk65::ChunkTranslation* translation) {
    fa_set_other_image_translation(translation);
    fa_hardware_reset(kStandIn0);
    g_nodes_at_start = fa_machine().nodes;
    std::vector<Seen> out;
    std::mt19937_64 rng(5);
    auto slices = [&](int n) {
        for (int i = 0; i < n; ++i) {
            fa_run_for(1 + rng() % 40000);
            out.push_back(seen());
        }
    };
    fa_run_until(15'000'008);
    for (int key : {kKeyBoot, kKeyLevelMenu, kKeyLevel, kKeyGo}) {
        fa_press_key(key);
        out.push_back(seen());
    }
    slices(50);
    for (int square : {12, 28}) {
        fa_press_square(square);
        out.push_back(seen());
    }
    slices(300);
    fa_press_key(kKeyGo);
    slices(100);
    for (int square : {57, 42}) {  // b8c6 carried out
        fa_press_square(square);
        out.push_back(seen());
    }
    slices(100);
    EXPECT_GT(fa_machine().nodes, g_nodes_at_start);
    fa_set_other_image_translation(nullptr);
    return out;
}

TEST(FaTranslatedStandIn, ChunksGiveTheInterpretersMachine) {
    const std::vector<Seen> interpreted = script(nullptr);
    const std::vector<Seen> chunks = script(&standin::fa_chunk_translation());
    ASSERT_EQ(interpreted.size(), chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
        ASSERT_TRUE(chunks[i] == interpreted[i])
            << "step " << i << ": PC " << chunks[i].cpu.PC << " / " << interpreted[i].cpu.PC << ", cycles "
            << chunks[i].cpu.cycles << " / " << interpreted[i].cpu.cycles;
}

TEST(FaTranslatedStandIn, SameGameInChunks) {
    std::vector<std::string> answers[2];
    for (int run = 0; run < 2; ++run) {
        fa_set_other_image_translation(run == 0 ? nullptr : &standin::fa_chunk_translation());
        UciSession s(kStandIn0);
        for (const char* position : {"position startpos moves e2e4", "position startpos moves e2e4 b8c6 d2d4",
                                     "position fen 4k3/4p3/8/8/8/8/8/4K3 b - - 0 1"}) {
            s.send(position);
            s.send("go movetime 1000");
            answers[run].push_back(s.wait_for("bestmove"));
        }
        s.finish();
    }
    fa_set_other_image_translation(nullptr);
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[1][0], "bestmove b8c6");
}

}  // namespace
}  // namespace brisel::fortea::test
