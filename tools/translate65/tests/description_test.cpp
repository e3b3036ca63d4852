// The description reader and the coverage rules on small images.
#include <gtest/gtest.h>

#include "tools/translate65/access_rules.h"
#include "tools/translate65/block.h"
#include "tools/translate65/coverage.h"
#include "tools/translate65/description.h"

namespace translate65 {
namespace {

// RAM and ROM leave 0x1000 to 0x7FFF to the bus, which the tests below probe at its edges. The
// text ends in a newline so that a test can append further settings.
const char* kVictoriaLike =
    "prefix vic\nnamespace a::b\nimage_base 0x8000\nram 0x0000-0x0FFF\nrom 0x8000-0xFFFF\n"
    "bank 0\ntranslate 0x8000-0xFFFF\nentry 0x8000\ninterpret 0x8010\n";

// The addresses chosen are the last of RAM, both ends of the bus gap and the first of ROM, so a
// range end read as exclusive would show here.
TEST(Description, ReadsAMachineDescription) {
    std::string error;
    const auto d = parse_description(kVictoriaLike, error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->prefix, "vic");
    EXPECT_TRUE(d->in_ram(0x0FFF));
    EXPECT_TRUE(d->on_bus(0x1000));
    EXPECT_TRUE(d->on_bus(0x7FFF));
    EXPECT_TRUE(d->in_rom(0x8000));
    ASSERT_EQ(d->banks.size(), 1u);
    EXPECT_EQ(d->banks[0].interpret, std::vector<uint16_t>{0x8010});
}

TEST(Description, RejectsWhatItCannotUse) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Has no prefix line, so it can serve alone as the "no prefix" case, while the others put a
    // valid prefix in front and have one fault each. The zero page case spells out its whole text
    // because this RAM range already starts at 0.
    const std::string base =
        "namespace a\nram 0x0000-0x0FFF\nbank 0\ntranslate 0x8000-0xFFFF\nentry 0x8000\n";
    for (const Case& c :
         {Case{"prefix vic\n" + base + "colour blue\n", "unknown setting"},
          Case{"prefix vic\n" + base + "rom 0x9000-0x8000\n", "bad value for \"rom\""},
          Case{base, "no prefix"}, Case{"prefix Vic\n" + base, "bad value for \"prefix\""},
          Case{"prefix vic\nnamespace a;b\n" + base, "bad value for \"namespace\""},
          Case{"prefix vic\nnamespace a\nram 0x0200-0x0FFF\nbank 0\ntranslate 0x8000-0xFFFF\nentry 0x8000\n",
               "zero page"},
          Case{"prefix vic\n" + base + "bank 1\n", "bad value for \"bank\""}}) {
        std::string error;
        EXPECT_FALSE(parse_description(c.text, error)) << c.text;
        // Only a fragment of the message is compared, so its wording around the fragment may
        // change; it still proves that the text was refused for the intended reason.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(Coverage, FollowsStaticFlowAndLeavesOperandsUntranslated) {
    std::string error;
    const auto d = parse_description(kVictoriaLike, error);
    ASSERT_TRUE(d);
    std::vector<uint8_t> m(0x10000, 0);
    // SEI, LDX #$FF, TXS, CLD, JSR $8020, then at 0x8008 BEQ $800C, RTS, one unused byte at
    // 0x800B, and at 0x800C NOP, JMP $9000. The branch target is 0x8008 + 2 + 2.
    const uint8_t code[] = {0x78, 0xA2, 0xFF, 0x9A, 0xD8, 0x20, 0x20, 0x80,
                            0xF0, 0x02, 0x60, 0x00, 0xEA, 0x4C, 0x00, 0x90};
    std::copy(std::begin(code), std::end(code), m.begin() + 0x8000);
    m[0x8020] = 0x60;  // RTS
    // The address the description lists under interpret. The JMP ends at 0x800F, so nothing falls
    // into it.
    m[0x8010] = 0xEA;
    const Coverage c = compute_coverage(*d, d->banks[0], m);
    EXPECT_TRUE(c.translated[0x8001]);
    EXPECT_FALSE(c.translated[0x8002]) << "operand byte of LDX #$FF";
    EXPECT_TRUE(c.translated[0x8020]) << "JSR target";
    EXPECT_TRUE(c.head[0x8020]);
    EXPECT_TRUE(c.head[0x8008]) << "return address after the JSR";
    EXPECT_TRUE(c.head[0x800C]) << "branch target";
    // The byte lies between the RTS at 0x800A and the branch target at 0x800C, so no path leads to
    // it.
    EXPECT_FALSE(c.translated[0x800B]) << "after RTS, nothing falls through";
    EXPECT_TRUE(c.translated[0x9000]) << "JMP target inside the translated range";
}

TEST(Coverage, SweepAndLinearHeadsOfTheFirstGeneration) {
    std::string error;
    // Two separate ranges, with range ends included: seven bytes of code, and fifty from 0x8100 to
    // 0x8131. The entry is in the first, so only the sweep can bring in the second.
    const auto d = parse_description(
        "prefix mm4\nnamespace a\nram 0x0000-0x1FFF\nrom 0x4000-0xFFFF\nblocks linear\nfallthrough_heads no\n"
        "return_prediction no\nrti_dispatch yes\nsweep yes\nmax_block 40\nbank 0\n"
        "translate 0x8000-0x8006 0x8100-0x8131\nentry 0x8000\n",
        error);
    ASSERT_TRUE(d) << error;
    EXPECT_TRUE(d->rti_dispatch);
    EXPECT_TRUE(d->sweep);
    std::vector<uint8_t> m(0x10000, 0xEA);                              // NOPs
    // The instructions start at 0x8000, 0x8002, 0x8003 and 0x8006, which fills the first range
    // exactly.
    const uint8_t code[] = {0xA9, 0x01, 0x60, 0xAD, 0x00, 0x20, 0x40};  // LDA #1; RTS; LDA $2000; RTI
    std::copy(std::begin(code), std::end(code), m.begin() + 0x8000);
    const Coverage c = compute_coverage(*d, d->banks[0], m);
    EXPECT_TRUE(c.translated[0x8003]) << "after the RTS, reached by the sweep";
    EXPECT_TRUE(c.head[0x8003]) << "nothing falls into it: a computed transfer's target";
    // The RTS is reached by falling through from the LDA, so it stays inside that block.
    EXPECT_FALSE(c.head[0x8002]);
    // Memory holds a NOP here as well, so it is the range that keeps it out and not the byte.
    EXPECT_FALSE(c.translated[0x8007]) << "outside every range";
    // 50 NOPs from 0x8100: a head there (nothing falls into it), another 40 instructions on.
    EXPECT_TRUE(c.head[0x8100]);
    // max_block is 40 and a NOP is one byte, so the second head falls at 0x8128. The checks on
    // either side catch a count that is off by one.
    EXPECT_TRUE(c.head[0x8100 + 40]);
    EXPECT_FALSE(c.head[0x8100 + 39]);
    EXPECT_FALSE(c.head[0x8100 + 41]);
    // 0x8100 + 49, the last of the fifty NOPs.
    EXPECT_TRUE(c.translated[0x8131]);
}

// The figures a handler-table description states of its image, on a small image: 0x8000
// LDA #1, JSR $8010, RTS and 0x8010 LDX #5, RTS: five translated instructions from 0x8000
// to 0x8012, 65,531 stub entries. A figure that differs names the machine.
TEST(Description, ExpectedFiguresNameTheMachine) {
    // The stub figure is the rest of the address space: 65,536 - 5 = 65,531.
    std::vector<uint8_t> m(0x10000, 0xFF);
    const uint8_t run1[] = {0xA9, 0x01, 0x20, 0x10, 0x80, 0x60};
    const uint8_t run2[] = {0xA2, 0x05, 0x60};
    std::copy(std::begin(run1), std::end(run1), m.begin() + 0x8000);
    std::copy(std::begin(run2), std::end(run2), m.begin() + 0x8010);
    const std::string base =
        "prefix vic\nnamespace a\nimage_base 0x8000\nram 0x0000-0x0FFF\nrom 0x8000-0xFFFF\n"
        "machine Banc d'essai 3\nbank 0\ntranslate 0x8000-0xFFFF\nentry 0x8000\n";
    struct Case {
        const char* figures;
        const char* error;  // nullptr: the figures hold
    };
    // The first case states no figures, so there is nothing to contradict. Each failing case has
    // one wrong figure, and the two table cases miss the upper and the lower end in turn, so both
    // ends are known to be compared.
    const Case cases[] = {
        {"", nullptr},
        {"expect_translated 5\nexpect_table 0x8000-0x8012\nexpect_stubs 65531\n", nullptr},
        {"expect_translated 6\n", "Banc d'essai 3: 5 translated instructions, 6 expected: not the image"},
        {"expect_table 0x8000-0x8011\n",
         "Banc d'essai 3: translated instructions from 0x8000 to 0x8012, 0x8000 to 0x8011 expected: not the image"},
        {"expect_table 0x7FFF-0x8012\n", "from 0x8000 to 0x8012, 0x7FFF to 0x8012 expected"},
        {"expect_stubs 65530\n", "Banc d'essai 3: 65531 untranslated-PC stub entries, 65530 expected: not the image"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto d = parse_description(base + c.figures, error);
        // A wrong figure is still well formed: parsing must succeed, and the mismatch appears only
        // once there is a coverage to compare it with.
        ASSERT_TRUE(d) << c.figures << error;
        const Coverage cov = compute_coverage(*d, d->banks[0], m);
        // Checked before the figures, so that a change in coverage shows up as itself and not as a
        // puzzling message mismatch.
        ASSERT_EQ(cov.pcs.size(), 5u);
        const bool ok = check_expected_figures(*d, d->banks[0], cov, error);
        if (c.error == nullptr) {
            EXPECT_TRUE(ok) << c.figures << error;
        } else {
            EXPECT_FALSE(ok) << c.figures;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.figures << error;
        }
    }
    // Without a machine name the prefix stands for it; a malformed figure is refused.
    std::string error;
    // The figure stands ahead of the ram and rom lines here, so the reader must accept settings
    // after it. The expected 4 is wrong on purpose, to bring out a message that starts with the
    // name.
    auto d = parse_description("prefix vic\nnamespace a\nbank 0\ntranslate 0x8000-0xFFFF\nentry 0x8000\n"
                               "expect_translated 4\nram 0x0000-0x0FFF\nrom 0x8000-0xFFFF\n",
                               error);
    ASSERT_TRUE(d) << error;
    EXPECT_FALSE(check_expected_figures(*d, d->banks[0], compute_coverage(*d, d->banks[0], m), error));
    // rfind with position 0 can match only at the start, so the message must begin with the
    // prefix.
    EXPECT_EQ(error.rfind("vic: 5 translated instructions", 0), 0u) << error;
    // In turn: not a number, a range whose end is below its start, a count above the 65,536
    // addresses there are, and a name left out.
    for (const char* bad : {"expect_translated many\n", "expect_table 0x8012-0x8000\n", "expect_stubs 70000\n",
                            "machine\n"})
        EXPECT_FALSE(parse_description(base + bad, error)) << bad;
}

TEST(AccessRules, ChooseImageBusOrInterpreterByTheWholeWindow) {
    // Each case under the handler-table rule and with rmw_off_ram (the one-function scheme's):
    // only the read-modify-writes whose addresses may leave RAM differ.
    std::string error;
    // Both descriptions share one map and differ in a single setting, so a difference between the
    // two expected columns comes from that setting.
    const auto table = parse_description(kVictoriaLike, error);
    ASSERT_TRUE(table) << error;
    const auto onefn = parse_description(std::string(kVictoriaLike) + "rmw_off_ram yes\n", error);
    ASSERT_TRUE(onefn) << error;
    struct Case {
        std::vector<uint8_t> bytes;
        AccessPath path, rmw_off_ram_path;
    };
    const AccessPath Image = AccessPath::Image, Bus = AccessPath::Bus, NoStore = AccessPath::NoStore;
    // An indexed access is judged on base to base + 0xFF. $0E00,X ends at $0EFF and stays in RAM,
    // while $0F8C,X ends at $108B and crosses into the bus. $7FFC,X runs to $80FB, mostly ROM, yet
    // its first addresses are on the bus and that decides it. $DFBA,X ends at $E0B9, all ROM. JMP
    // ($0FFE) reads its pointer from the last two bytes of RAM.
    for (const Case& c : {Case{{0xBD, 0x00, 0x0E}, Image, Image},                   // LDA $0E00,X: RAM window
                          Case{{0x1D, 0x8C, 0x0F}, Bus, Bus},                       // ORA $0F8C,X reaches the port
                          Case{{0xBD, 0xFC, 0x7F}, Bus, Bus},                       // LDA $7FFC,X below ROM
                          Case{{0xDD, 0xBA, 0xDF}, Image, Image},                   // CMP $DFBA,X: ROM window
                          Case{{0x8D, 0xFF, 0xCF}, NoStore, NoStore},               // STA $CFFF
                          Case{{0x8D, 0x60, 0x10}, Bus, Bus},                       // STA $1060
                          Case{{0xFE, 0x00, 0x0E}, Image, Image},                   // INC $0E00,X: RAM window
                          Case{{0xFE, 0xE8, 0x0F}, AccessPath::Interpret, Bus},     // INC $0FE8,X reaches the port
                          Case{{0xEE, 0x60, 0x10}, AccessPath::Interpret, Bus},     // INC $1060
                          Case{{0x0E, 0xFF, 0xCF}, AccessPath::Interpret, NoStore}, // ASL $CFFF: ROM
                          Case{{0x1C, 0x00, 0x90}, AccessPath::Interpret, NoStore}, // TRB $9000: ROM
                          Case{{0xB1, 0xDA}, AccessPath::Pointer, AccessPath::Pointer},  // LDA ($DA),Y
                          Case{{0x6C, 0xFE, 0x0F}, Image, Image}}) {                // JMP ($0FFE)
        std::vector<uint8_t> m(0x10000, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), m.begin() + 0x8000);
        // The opcode is cast to int in the message because a uint8_t would print as a character.
        EXPECT_EQ(access_path(*table, decode(m.data(), 0x8000)), c.path) << int(m[0x8000]);
        EXPECT_EQ(access_path(*onefn, decode(m.data(), 0x8000)), c.rmw_off_ram_path) << int(m[0x8000]);
    }
}

// An IRQ routine calling RAM (PHA, JSR $1F8D, PLA, RTI): with ram_call_test the block runs on
// after the call, its bound counting the JSR and an RTS (5 + 8 + 8 + 6 + 8); without it the
// block ends at the call.
TEST(Blocks, RamCallTestKeepsTheBlockGoingAndCountsTheRts) {
    struct Case {
        const char* setting;
        size_t steps;
        int threshold;
    };
    // With the setting the steps are PHA, JSR, PLA and RTI, and the threshold is the full sum of
    // 35. Without it only PHA and JSR remain, 5 + 8 = 13.
    for (const Case c : {Case{"ram_call_test yes\n", 4, 35}, Case{"", 2, 13}}) {
        const std::string text = std::string(
                                     "prefix cor\nnamespace a\nimage_base 0x8000\nram 0x0000-0x1FFF\n"
                                     "rom 0x8000-0xFFFF\n") +
                                 c.setting + "bank 0\ntranslate 0x8000-0xFFFF\nentry 0x8000\n";
        std::string error;
        const auto d = parse_description(text, error);
        ASSERT_TRUE(d) << error;
        std::vector<uint8_t> m(0x10000, 0);
        // The JSR operand is stored low byte first, giving 0x1F8D, which is inside RAM and outside
        // the translate range.
        const uint8_t code[] = {0x48, 0x20, 0x8D, 0x1F, 0x68, 0x40};
        std::copy(std::begin(code), std::end(code), m.begin() + 0x8000);
        const Coverage cov = compute_coverage(*d, d->banks[0], m);
        // The coverage must come from the same description and image as the block, so both are
        // built again for each setting.
        const Block blk = build_block(*d, d->banks[0], cov, 0x8000);
        EXPECT_EQ(blk.steps.size(), c.steps) << c.setting;
        EXPECT_EQ(blk.threshold, c.threshold) << c.setting;
    }
}

}  // namespace
}  // namespace translate65
