// The cost helpers on the worked runs: every instruction but the last at its highest cost,
// branches counted as not taken.
#include "tools/translate65/costs.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace translate65 {
namespace {

std::vector<Instruction> decode_run(uint16_t at, std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> memory(0x10000, 0);
    uint16_t a = at;
    for (uint8_t b : bytes) memory[a++] = b;
    std::vector<Instruction> run;
    for (uint16_t pc = at; pc < a; pc = decode(memory.data(), pc).next_pc())
        run.push_back(decode(memory.data(), pc));
    return run;
}

TEST(Costs, RunBounds) {
    struct Case {
        const char* what;
        std::vector<Instruction> run;
        int bound;
    };
    const Case cases[] = {
        // LDA abs,X; CLC; ADC #; STA abs,X; DEX; BNE back: 5 + 2 + 3 + 5 + 2.
        {"counted loop",
         decode_run(0x4000, {0xBD, 0x00, 0x03, 0x18, 0x69, 0x01, 0x9D, 0x00, 0x03, 0xCA, 0xD0, 0xF4}), 17},
        // LDA zp; CMP abs,Y; BNE; ADC #; JSR: 3 + (4 + 1) + 2 + (2 + 1).
        {"block ending in a call",
         decode_run(0x4000, {0xA5, 0x10, 0xD9, 0x00, 0x02, 0xD0, 0x02, 0x69, 0x01, 0x20, 0x00, 0x50}), 13},
        // BBR0 zp, rel counts its own 5, not a branch's 2; then LDA (zp),Y 5 + 1; RTS.
        {"bit branch", decode_run(0x4000, {0x0F, 0x10, 0x05, 0xB1, 0x20, 0x60}), 11},
        {"one instruction", decode_run(0x4000, {0x6D, 0x00, 0x02}), 0},
        // STA abs,Y and INC abs,X have fixed costs.
        {"stores", decode_run(0x4000, {0x99, 0xF0, 0x02, 0xFE, 0x00, 0x03, 0xEA}), 5 + 7},
    };
    for (const Case& c : cases) EXPECT_EQ(run_bound(c.run.data(), c.run.size()), c.bound) << c.what;
}

TEST(Costs, TakenBranches) {
    struct Case {
        std::vector<Instruction> run;
        int taken;
    };
    const Case cases[] = {
        {decode_run(0x40F0, {0xD0, 0x02}), 3},  // same page
        {decode_run(0x40F0, {0xD0, 0x20}), 4},  // next page
        {decode_run(0x40FE, {0xF0, 0xFC}), 4},  // back to the page of the branch itself, not of the next
        {decode_run(0x4000, {0x80, 0xFE}), 3},  // BRA to itself
        {decode_run(0x4000, {0x8F, 0x10, 0x02}), 6},
    };
    for (const Case& c : cases) EXPECT_EQ(taken_cost(c.run[0]), c.taken) << std::hex << c.run[0].pc;
}

}  // namespace
}  // namespace translate65
