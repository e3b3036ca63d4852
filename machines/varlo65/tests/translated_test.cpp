// The stand-in firmware translated (one unit per instruction, P packed) against the
// interpreter-only run: single instructions of the templates on the board's memory map,
// then whole front-end sequences (power-on, POS, MEM, searches, the machine's moves) in
// lock-step, every run checked, and a UCI game on the translation.
#include <gtest/gtest.h>

#include <cstring>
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
#include "machines/varlo65/tests/standin_translation.h"
#include "machines/varlo65/tests/varlo_session.h"
#include "machines/varlo65/unit_io.h"
#include "toolkit/tokens.h"
#include "tools/translate65/onefn_frame.h"

namespace brisel::varlo65 {
namespace {

// The whole machine state that both run forms must leave alike.
struct MachineState {
    // Holds the full 64 KB address space; put() copies back exactly that many bytes.
    std::vector<uint8_t> memory;
    machines::Mm4IoState io;
    cpu65::Cpu65Block cpu;
    uint64_t next_nmi;
    // The initialisers follow the order of the fields. The interpreter's counters and the front
    // end's own state are not part of the snapshot, so put() leaves them as they are.
    static MachineState take() {
        MachineState s{std::vector<uint8_t>(g_varlo.memory, g_varlo.memory + 65536), g_varlo.io,
                       g_varlo.core.cpu, g_varlo.next_nmi};
        return s;
    }
    void put() const {
        std::memcpy(g_varlo.memory, memory.data(), 65536);
        g_varlo.io = io;
        g_varlo.core.cpu = cpu;
        g_varlo.next_nmi = next_nmi;
    }
};

// Gives the first mismatch as text, or an empty string when the states are alike. Cycles and
// registers come before I/O and memory, so a wrong register is reported rather than the memory it
// went on to spoil.
std::string difference(const MachineState& t, const MachineState& i) {
    auto reg = [](const char* name, uint64_t a, uint64_t b) {
        return std::string(name) + " translated " + std::to_string(a) + " interpreted " + std::to_string(b);
    };
    if (t.cpu.cycles != i.cpu.cycles) return reg("cycles", t.cpu.cycles, i.cpu.cycles);
    if (t.cpu.PC != i.cpu.PC) return reg("PC", t.cpu.PC, i.cpu.PC);
    if (t.cpu.A != i.cpu.A) return reg("A", t.cpu.A, i.cpu.A);
    if (t.cpu.X != i.cpu.X) return reg("X", t.cpu.X, i.cpu.X);
    if (t.cpu.Y != i.cpu.Y) return reg("Y", t.cpu.Y, i.cpu.Y);
    if (t.cpu.S != i.cpu.S) return reg("S", t.cpu.S, i.cpu.S);
    if (t.cpu.P != i.cpu.P) return reg("P", t.cpu.P, i.cpu.P);
    if (t.next_nmi != i.next_nmi) return reg("next NMI", t.next_nmi, i.next_nmi);
    if (std::memcmp(&t.io, &i.io, sizeof t.io) != 0) return "board I/O state";
    // The counter is wider than 16 bits because a 16-bit one would wrap to 0 and never reach
    // 65536.
    for (uint32_t a = 0; a < 65536; ++a)
        if (t.memory[a] != i.memory[a])
            return reg("memory at", a, 0) + " (" + std::to_string(t.memory[a]) + ")";
    return "";
}

// The seam is a free function with no access to the fixture, so its results are kept in globals,
// which SetUp clears for each test.
int g_runs = 0;
std::string g_first_difference;

// Every run of the front end made twice from the same state, translated and interpreted.
int lockstep_run(uint64_t target) {
    const MachineState before = MachineState::take();
    test::standin_run_translated(target);
    const MachineState translated = MachineState::take();
    // The translated run has already changed the machine, so the starting state is put back before
    // the interpreter gets its turn.
    before.put();
    // The interpreted run comes second, so the front end continues from its result. An error in
    // the translation therefore does not carry over into the following runs.
    varlo_run_interpreted(target);
    const MachineState interpreted = MachineState::take();
    ++g_runs;
    const std::string d = difference(translated, interpreted);
    // Only the first difference is kept, with its run number and target, which is enough to find
    // the run again.
    if (!d.empty() && g_first_difference.empty())
        g_first_difference = "run " + std::to_string(g_runs) + " to " + std::to_string(target) + ": " + d;
    return 0;
}

struct VarloTranslated : ::testing::Test {
    // Unlike the set-up tests, this does not start the machine: a test may first install its seam,
    // so that the power-on is checked too.
    void SetUp() override {
        varlo_io().journal.journal_path[0] = '\0';
        varlo_io().streams.machine_out = nullptr;
        varlo_front_reset();
        varlo_rom_path() = machines::RomPath{};
        varlo_module_path() = machines::RomPath{};
        varlo_install_stand_in_firmware(test::kStandIn0);
        varlo_install_no_module();  // the stand-in plays without a book
        g_runs = 0;
        g_first_difference.clear();
    }
    void TearDown() override {
        // Repeated here because a failed ASSERT leaves the test before its own call, and
        // lockstep_run would stay installed for later tests.
        varlo_set_run_seam(nullptr);
        varlo_install_stand_in_firmware(nullptr);
        varlo_install_stand_in_module(nullptr);
    }
    // From a powered-on machine: one instruction at pc with the registers given, both ways.
    struct One {
        uint16_t pc;
        uint8_t a, x, y, p;
    };
    // Runs the instruction translated, puts the state back and runs it interpreted, then returns
    // both end states in that order. The machine is left in the interpreted end state.
    std::pair<MachineState, MachineState> one(const One& o) {
        g_varlo.core.cpu.PC = o.pc;
        g_varlo.core.cpu.A = o.a;
        g_varlo.core.cpu.X = o.x;
        g_varlo.core.cpu.Y = o.y;
        g_varlo.core.cpu.P = o.p;
        // A fixed stack pointer puts pushed bytes at known addresses, from 0x01F0 down.
        g_varlo.core.cpu.S = 0xF0;
        // Keeps the NMI well beyond the one instruction, so that its entry cannot mix into the
        // result.
        g_varlo.next_nmi = g_varlo.core.cpu.cycles + 1000;
        const MachineState before = MachineState::take();
        const uint64_t interpreted_before = g_varlo.interp_instructions;
        // A target one cycle ahead runs exactly one instruction, since even the shortest units
        // tested here take more than that.
        test::standin_run_translated(g_varlo.core.cpu.cycles + 1);
        // Has to be read before the interpreted run below, which raises the same counter. Anything
        // but 0 means that the translated run fell back on the interpreter.
        interpreted_in_translated_run = g_varlo.interp_instructions - interpreted_before;
        const MachineState translated = MachineState::take();
        before.put();
        varlo_run_interpreted(g_varlo.core.cpu.cycles + 1);
        return {translated, MachineState::take()};
    }
    uint64_t interpreted_in_translated_run = 0;
};

TEST_F(VarloTranslated, TheStandInHasItsUnits) {
    const uint8_t* bitmap = test::standin_entry_bitmap();
    for (uint16_t pc : {0x8013, 0x80D5, 0x81D7, 0x8000, 0xD710, 0xCEBB, 0x8EDD, 0x99C5, 0xBDBB, 0xFE52})
        EXPECT_TRUE(::onefn::entry_bit(bitmap, pc)) << std::hex << pc;
    // Addresses where no unit may begin, among them 0x0200 in RAM and the NMI vector at 0xFFFA.
    for (uint16_t pc : {0x8002, 0xD713, 0x0200, 0x4000, 0xB097, 0xFFFA})
        EXPECT_FALSE(::onefn::entry_bit(bitmap, pc)) << std::hex << pc;
    EXPECT_GT(test::standin_native_pcs(), 500);
}

TEST_F(VarloTranslated, SingleInstructionsOfTheTemplates) {
    ASSERT_EQ(varlo_start(), 1);
    // Every case runs a translated unit: the translated run must not reach the interpreter.
    struct Case {
        const char* what;
        One one;
        void (*set)();
        void (*check)(const MachineState& before, const MachineState& after);
    } cases[] = {
        {"ADC $40 decimal: 0x58 + 0x46 + C",
         {0xA000, 0x58, 0, 0, 0x39},
         [] { g_varlo.memory[0x40] = 0x46; },
         [](const MachineState& b, const MachineState& t) {
             // Decimal 58 + 46 + 1 is 105, so A keeps 05 and C is set. V comes from the binary sum
             // 0x9F, where two positive values give a negative one. Decimal mode adds a cycle to
             // the usual 3.
             EXPECT_EQ(t.cpu.A, 0x05);
             EXPECT_EQ(t.cpu.P & 0xC3, 0x41);  // C and V, not N or Z
             EXPECT_EQ(t.cpu.cycles - b.cpu.cycles, 4u);
         }},
        {"LDA ($42),Y across a page",
         {0xA002, 0, 0, 0x20, 0x30},
         [] {
             // The pointer is 0x10F0, and adding Y = 0x20 gives 0x1110. The carry into the high
             // byte costs a sixth cycle.
             g_varlo.memory[0x42] = 0xF0;
             g_varlo.memory[0x43] = 0x10;
             g_varlo.memory[0x1110] = 0x77;
         },
         [](const MachineState& b, const MachineState& t) {
             EXPECT_EQ(t.cpu.A, 0x77);
             EXPECT_EQ(t.cpu.cycles - b.cpu.cycles, 6u);
         }},
        {"STA ($44),Y to the module: nothing stored",
         {0xA004, 0x99, 0, 0x20, 0x30},
         [] {
             // The pointer 0x3FF0 plus 0x20 gives 0x4010, so the store begins from a base below
             // the module and lands inside it.
             g_varlo.memory[0x44] = 0xF0;
             g_varlo.memory[0x45] = 0x3F;
         },
         [](const MachineState& b, const MachineState& t) {
             EXPECT_EQ(t.memory[0x4010], b.memory[0x4010]);
             EXPECT_EQ(t.cpu.cycles - b.cpu.cycles, 6u);
         }},
        {"INC $1FF0,X into the LCD block: one bus read, one write of the byte read + 1",
         {0xA006, 0, 0x10, 0, 0x30},
         [] {},
         [](const MachineState& b, const MachineState& t) {
             // The index goes round 0 to 3 and must move by one place only; a second write would
             // move it by two.
             EXPECT_EQ(t.io.lcd_index, (b.io.lcd_index + 1) & 3);
             // The block reads 0xFF: 0x00 is shifted in (inverted in the second phase).
             EXPECT_EQ(t.io.lcd_buffer[b.io.lcd_index], b.io.lcd_phase != 0 ? 0xFF : 0x00);
             // 0xFF + 1 wraps to 0x00, so Z is set and N is clear.
             EXPECT_EQ(t.cpu.P & 0x82, 0x02);
             EXPECT_EQ(t.cpu.cycles - b.cpu.cycles, 7u);
         }},
        {"TSB $4238 on the module: Z from A AND the byte, nothing stored",
         {0xA009, 0x0F, 0, 0, 0x30},
         [] {},
         [](const MachineState& b, const MachineState& t) {
             EXPECT_EQ(t.memory[0x4238], b.memory[0x4238]);
             // A is 0x0F, so only the low four bits of the module's byte decide Z.
             EXPECT_EQ(t.cpu.P & 0x02, (b.memory[0x4238] & 0x0F) == 0 ? 0x02 : 0x00);
             EXPECT_EQ(t.cpu.cycles - b.cpu.cycles, 6u);
         }},
        {"ROL $F829 on the ROM: flags of 0x21 from the byte 0x10 and C, nothing stored",
         {0xA00C, 0, 0, 0, 0xB1},
         [] {},
         [](const MachineState& b, const MachineState& t) {
             EXPECT_EQ(t.memory[0xF829], 0x10);
             // 0x10 shifted left is 0x20, and the C coming in makes it 0x21. P started as 0xB1, so
             // both N and C have to be cleared although the write itself has no effect.
             EXPECT_EQ(t.cpu.P, 0x30);  // C from bit 7 (clear), N and Z of 0x21 clear
             EXPECT_EQ(t.cpu.cycles - b.cpu.cycles, 6u);
         }},
        {"JSR $8459 at 0xCEBB with S 0xF0",
         {0xCEBB, 0, 0, 0, 0x30},
         [] {},
         [](const MachineState& b, const MachineState& t) {
             // JSR pushes the address of its own last byte, 0xCEBB + 2 = 0xCEBD, high byte first.
             // Two pushes take S from 0xF0 to 0xEE.
             EXPECT_EQ(t.memory[0x01F0], 0xCE);
             EXPECT_EQ(t.memory[0x01EF], 0xBD);
             EXPECT_EQ(t.cpu.S, 0xEE);
             EXPECT_EQ(t.cpu.PC, 0x8459);
             EXPECT_EQ(t.cpu.cycles - b.cpu.cycles, 6u);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(::onefn::entry_bit(test::standin_entry_bitmap(), c.one.pc)) << c.what;
        c.set();
        // Taken after set(), so the checks see the prepared memory, but before one() loads the
        // registers. Of the CPU fields in before, the checks use only the cycle count.
        const MachineState before = MachineState::take();
        const auto [translated, interpreted] = one(c.one);
        EXPECT_EQ(interpreted_in_translated_run, 0u) << c.what;
        EXPECT_EQ(difference(translated, interpreted), "") << c.what;
        c.check(before, translated);
        // Undoes the instruction before the next case. Bytes written by set() stay, because they
        // are part of the snapshot.
        before.put();
    }
}

TEST_F(VarloTranslated, FrontEndSequencesRunInLockStep) {
    // Installed before varlo_start, so that the power-on runs are compared as well.
    varlo_set_run_seam(lockstep_run);
    ASSERT_EQ(varlo_start(), 1);
    const char* positions[] = {
        "position startpos",
        "position startpos moves b1a3 e7e5",
        "position fen 4k3/pppppppp/8/8/4P3/8/PPPP1PPP/R3K2R b - e3 0 1 moves h7h6 a2a3",
        "position startpos moves e2e4 d7d5 e4d5 g8f6 f1b5 c7c6 d5c6 b8c6",  // captures
        "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",       // castling
        "position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6",                 // en passant
    };
    for (const char* line : positions) {
        // The extra 1 copies the closing null along with the line.
        std::vector<char> text(line, line + std::strlen(line) + 1);
        char* tokens[64];
        const int n = toolkit::split_tokens(text.data(), tokens, 64);
        machines::PositionNote note{};
        machines::received_position_parse(&varlo_front().received, tokens, n, &note);
        static VarloGo go;
        // The object is static and outlives each pass, so what the previous position left in it is
        // cleared here.
        go = VarloGo{};
        machines::received_start_board(varlo_front().received, &go.setup_board);
        go.board = go.setup_board;
        ASSERT_LT(machines::received_play_moves(varlo_front().received, &go.board), 0) << line;
        go.legal_count = toolkit::rules_generate_moves(&go.board, go.legal);
        // Each run is made twice and all memory is compared after it, so a short budget keeps the
        // searches small.
        go.budget = 0.05;
        ASSERT_NE(varlo_set_up(go), SetUp::kFailed) << line;
        toolkit::RulesMove move{};
        EXPECT_EQ(varlo_search(go, &move), 1) << line;
    }
    varlo_set_run_seam(nullptr);
    // Without this, a seam that was never called would leave the difference text empty and the
    // test would pass with nothing compared.
    EXPECT_GT(g_runs, 100);
    EXPECT_EQ(g_first_difference, "");
}

TEST(VarloTranslatedUci, AGameOnTheTranslation) {
    // Set before the session exists, so that its machine runs on the translation from the start.
    // The inner block ends the session before the translation is taken out again.
    varlo_use_translation(test::standin_run_translated);
    {
        test::UciSession s(test::kStandIn0);
        s.send("position startpos");
        s.send("go movetime 300");
        EXPECT_EQ(s.wait_for("bestmove"), "bestmove b1a3");
        s.send("position startpos moves b1a3 e7e5");
        s.send("go movetime 300");
        EXPECT_EQ(s.wait_for("bestmove"), "bestmove g1f3");
        s.send("position startpos moves e2e4 c7c5 g1f3");
        s.send("go movetime 300");
        EXPECT_EQ(s.wait_for("bestmove"), "bestmove c5c4");
        s.finish();
        // A fallback move would also be a bestmove answer, so the journal is searched for its
        // mark.
        EXPECT_EQ(s.journal().find("COUP DE SECOURS"), std::string::npos) << s.journal();
    }
    varlo_use_translation(nullptr);
}

}  // namespace
}  // namespace brisel::varlo65
