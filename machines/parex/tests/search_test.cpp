// The firmware's search data as the search reads it: the evaluation words and their range,
// and the principal variation cut at its first move that is not legal.
#include <gtest/gtest.h>

#include <cstring>

#include "machines/parex/machine.h"
#include "machines/parex/search.h"

namespace brisel::parex::test {
namespace {

TEST(ParexSearch, EvaluationWords) {
    struct Case {
        unsigned word;
        bool in_range;
        int cp;
    };
    const Case cases[] = {{0x8000, true, 0}, {0x8100, true, 100},  {0x7F80, true, -50},
                          {12768, false, 0}, {12769, true, -7812}, {52767, true, 7812},
                          {52768, false, 0}, {0x8080, true, 50},   {0x8001, true, 0}};
    for (const Case& c : cases) {
        int cp = 12345;
        EXPECT_EQ(parex_eval_cp(c.word, &cp), c.in_range) << c.word;
        if (c.in_range) {
            EXPECT_EQ(cp, c.cp) << c.word;
        }
    }
}

void pv(std::initializer_list<std::pair<uint8_t, uint8_t>> moves) {
    ParexMachine& m = parex_machine();
    std::memset(m.mem + kPvFrom, 0xFF, kPvMoves);
    int i = 0;
    for (const auto& mv : moves) {
        m.mem[kPvFrom + i] = mv.first;
        m.mem[kPvTo + i] = mv.second;
        ++i;
    }
}

TEST(ParexSearch, PrincipalVariationAndSecondEvaluation) {
    ParexMachine& m = parex_machine();
    toolkit::RulesBoard start;
    toolkit::rules_init(&start);
    m.mem[kDepthByte] = 5;
    m.mem[kEvalHigh] = 0x31;  // 12,768: out of range, the second evaluation counts
    m.mem[kEvalLow] = 0xE0;
    m.mem[kEval2High] = 0x81;
    m.mem[kEval2Low] = 0x00;
    // e2e4 e7e5 then e4e6 (not legal): two moves.
    pv({{0x14, 0x34}, {0x64, 0x44}, {0x34, 0x54}});
    SearchInfo r = parex_read_search(start);
    EXPECT_EQ(r.depth, 5);
    ASSERT_EQ(r.pv_count, 2);
    EXPECT_STREQ(r.pv[0], "e2e4");
    EXPECT_STREQ(r.pv[1], "e7e5");
    EXPECT_EQ(r.has_score, 1);
    EXPECT_EQ(r.score, 100);
    // A first move that is not legal: nothing.
    pv({{0x14, 0x44}});
    EXPECT_EQ(parex_read_search(start).pv_count, 0);
    // Off-board bytes end the list; a depth above 40 is no data.
    pv({{0x14, 0x34}, {0x68, 0x44}});
    EXPECT_EQ(parex_read_search(start).pv_count, 1);
    m.mem[kDepthByte] = 41;
    EXPECT_EQ(parex_read_search(start).depth, 0);
    // A promotion given without its piece is read as the queen's.
    toolkit::RulesBoard b{};
    b.squares[4] = 6;
    b.squares[63] = -6;
    b.squares[48] = 1;
    b.side = 1;
    b.ep_square = -1;
    m.mem[kDepthByte] = 3;
    pv({{0x60, 0x70}});
    r = parex_read_search(b);
    ASSERT_EQ(r.pv_count, 1);
    EXPECT_STREQ(r.pv[0], "a7a8q");
}

}  // namespace
}  // namespace brisel::parex::test
