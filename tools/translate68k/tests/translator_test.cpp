// The translator's choice of chunks: without a coverage map the entries are split evenly in
// PC order; with one, chunk 1 (the hot chunk) takes the covered code, the stretch holding the
// node PC first and then the longest stretches while they fit in half of the entries, and
// the others follow in PC order. A covered PC that no covered instruction falls through to
// becomes an entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "tools/translate68k/translator.h"

namespace translate68k {
namespace {

// A small image: a main loop calling five routines by BSR and one through a register, with
// the node PC 0x3F02 in one of them. Entries, in PC order: main 7, A 3, N 2, B 3, X 1, C 7,
// and D 1 once a map shows that it runs.
//   0x1000 main: BSR A; BSR N; BSR B; BSR X; BSR C; MOVEA.L #$6000,A0; JSR (A0); BRA.S main
//   0x2000 A, 0x4000 B: MOVEQ #0,D0; BEQ.S +2; NOP; NOP; BNE.S +2; NOP; RTS
//   0x3F00 N: NOP; NOP (0x3F02); RTS
//   0x4800 X: NOP; RTS
//   0x5000 C: as A with three pairs of branches
//   0x6000 D: NOP; RTS, reached only through A0
struct SmallImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x10000, 0);

    void words(uint32_t a, std::initializer_list<uint16_t> ws) {
        for (uint16_t w : ws) {
            bytes[a] = static_cast<uint8_t>(w >> 8);
            bytes[a + 1] = static_cast<uint8_t>(w);
            a += 2;
        }
    }
    static uint16_t to(uint32_t at, uint32_t target) { return static_cast<uint16_t>(target - (at + 2)); }

    SmallImage() {
        words(0, {0x00FF, 0xFFFE, 0x0000, 0x1000});  // stack pointer, reset PC
        words(0x1000,
              {0x6100, to(0x1000, 0x2000), 0x6100, to(0x1004, 0x3F00), 0x6100, to(0x1008, 0x4000), 0x6100,
               to(0x100C, 0x4800), 0x6100, to(0x1010, 0x5000), 0x207C, 0x0000, 0x6000, 0x4E90, 0x60E2});
        for (uint32_t r : {0x2000u, 0x4000u})
            words(r, {0x7000, 0x6702, 0x4E71, 0x4E71, 0x6602, 0x4E71, 0x4E75});
        words(0x3F00, {0x4E71, 0x4E71, 0x4E75});
        words(0x4800, {0x4E71, 0x4E75});
        words(0x5000, {0x7000, 0x6702, 0x4E71, 0x4E71, 0x6602, 0x4E71, 0x6702, 0x4E71, 0x4E71, 0x6602, 0x4E71,
                       0x6702, 0x4E71, 0x4E71, 0x6602, 0x4E71, 0x4E75});
        words(0x6000, {0x4E71, 0x4E75});
    }
};

// The instructions of each piece, for marking a coverage map.
std::vector<uint32_t> words_from(uint32_t first, int count) {
    std::vector<uint32_t> pcs;
    for (int i = 0; i < count; ++i) pcs.push_back(first + 2 * i);
    return pcs;
}
const std::vector<uint32_t> kA = words_from(0x2000, 7), kN = words_from(0x3F00, 3),
                            kB = words_from(0x4000, 7), kC = words_from(0x5000, 17),
                            kD = words_from(0x6000, 2);

std::vector<uint32_t> heads(const Chunk& c) {
    std::vector<uint32_t> h;
    for (const Block& b : c.blocks) h.push_back(b.head);
    return h;
}

Translation translate_with(const SmallImage& image, const std::vector<std::vector<uint32_t>>& covered) {
    std::vector<uint8_t> map(65536, 0);
    for (const auto& piece : covered)
        for (uint32_t pc : piece) map[pc / 2] = 1;
    TranslationRequest r;
    r.image = image.bytes.data();
    r.chunk_count = 3;
    r.coverage = covered.empty() ? nullptr : map.data();
    return translate(r);
}

TEST(Translate68kChunks, TheHotChunkTakesTheCoveredStretches) {
    SmallImage image;
    struct Case {
        const char* name;
        std::vector<std::vector<uint32_t>> covered;
        std::vector<uint32_t> hot;
    };
    const std::vector<uint32_t> kHotC = {0x5000, 0x5006, 0x500C, 0x5010, 0x5016, 0x501A, 0x5020};
    std::vector<uint32_t> a_and_c = {0x2000, 0x2006, 0x200C};
    a_and_c.insert(a_and_c.end(), kHotC.begin(), kHotC.end());
    const Case kCases[] = {
        // 24 entries, room for 12: the node's stretch, A and N (5), comes first; C and D (8)
        // would go beyond the room.
        {"A, N, C and D ran", {kA, kN, kC, kD}, {0x2000, 0x2006, 0x200C, 0x3F00, 0x3F02}},
        // 23 entries, room for 12: the longest, C (7), then A (3); B (3) no longer fits.
        {"A, B and C ran", {kA, kB, kC}, a_and_c},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool d_ran = std::find(c.covered.begin(), c.covered.end(), kD) != c.covered.end();
        Translation t = translate_with(image, c.covered);
        ASSERT_EQ(t.chunks.size(), 3u);
        EXPECT_EQ(t.entries.count(0x6000), d_ran ? 1u : 0u)
            << "D, reached through A0, is an entry once it ran";
        EXPECT_EQ(heads(t.chunks[0]), c.hot);
        // The rest in PC order, split evenly over chunks 2 and 3, every entry once.
        std::vector<uint32_t> rest;
        for (uint32_t pc : t.entries)
            if (std::find(c.hot.begin(), c.hot.end(), pc) == c.hot.end()) rest.push_back(pc);
        std::vector<uint32_t> second = heads(t.chunks[1]), third = heads(t.chunks[2]), joined = second;
        joined.insert(joined.end(), third.begin(), third.end());
        EXPECT_EQ(joined, rest);
        EXPECT_LE(second.size() - third.size(), 1u);
    }
}

TEST(Translate68kChunks, WithoutAMapTheEntriesAreSplitEvenlyInPcOrder) {
    SmallImage image;
    Translation t = translate_with(image, {});
    EXPECT_EQ(t.entries.size(), 23u);
    EXPECT_EQ(t.entries.count(0x3F02), 1u);  // the node PC always begins a block
    std::vector<uint32_t> all(t.entries.begin(), t.entries.end()), joined;
    for (const Chunk& c : t.chunks) {
        std::vector<uint32_t> h = heads(c);
        EXPECT_GE(h.size(), 7u);
        joined.insert(joined.end(), h.begin(), h.end());
    }
    EXPECT_EQ(joined, all);
}

}  // namespace
}  // namespace translate68k
