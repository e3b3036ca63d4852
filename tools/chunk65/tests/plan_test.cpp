// The chunk layout of the examples image: leaders, regions and their margins, the hot chunk
// and the contiguous block numbers.
#include "tools/chunk65/chunk_plan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tools/translate65/costs.h"

namespace chunk65 {
namespace {

struct PlanFixture : ::testing::Test {
    std::vector<uint8_t> image;
    std::string text;
    std::optional<ChunkDescription> d;
    translate65::Coverage coverage;
    ChunkPlan plan;
    void SetUp() override {
        std::ifstream image_file(std::string(C65_PROGRAMS_DIR) + "/examples.bin", std::ios::binary);
        std::ifstream text_file(std::string(C65_SOURCE_DIR) + "/examples.c65");
        if (!image_file || !text_file) GTEST_SKIP() << "the examples image was not built";
        image.assign(std::istreambuf_iterator<char>(image_file), {});
        text.assign(std::istreambuf_iterator<char>(text_file), {});
        std::string error;
        d = parse_chunk_description(text, image, error);
        ASSERT_TRUE(d) << error;
        std::vector<uint8_t> view;
        ASSERT_TRUE(translate65::bank_view(d->base, d->base.banks[0], image, view, error)) << error;
        coverage = translate65::compute_coverage(d->base, d->base.banks[0], std::move(view));
        plan = make_plan(*d, coverage);
    }
    int margin(uint16_t head) const {
        std::vector<translate65::Instruction> run;
        for (uint16_t pc : region_of(plan, coverage, head)) run.push_back(coverage.at(pc));
        return translate65::run_bound(run.data(), run.size());
    }
};

TEST_F(PlanFixture, LeadersAndMargins) {
    struct Case {
        uint16_t pc;
        bool leader;
        int margin;  // of the region it heads (leaders only)
    };
    const Case cases[] = {
        {0x4000, true, 17},  // branch target: LDA abs,X 5, CLC 2, ADC 3, STA abs,X 5, DEX 2, up to the BNE
        {0x4003, false, 0},  // inside the loop
        {0x400C, true, 0},   // an entry: the JMP alone
        {0x5ED0, true, 0},   // the idle loop, its own target
        {0x4302, true, 0},   // after the untranslated BRK and its byte
        {0x40F2, false, 0},  // after a conditional branch: no leader
        {0x40F4, true, 6},   // branch target: NOP, NOP, the BNE (not taken), then the JMP
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plan.leader[c.pc], c.leader) << std::hex << c.pc;
        if (c.leader) {
            EXPECT_EQ(margin(c.pc), c.margin) << std::hex << c.pc;
        }
    }
    EXPECT_FALSE(plan.translated(0x4300)) << "a BRK is never translated";
    EXPECT_TRUE(plan.translated(0x6000));
}

TEST_F(PlanFixture, HotChunkAndContiguousBlocks) {
    // The interrupt routine and the seeds are in chunk 0.
    for (uint16_t pc : {0x6000, 0x6002, 0x5ED0, 0x5F3A}) EXPECT_EQ(plan.chunk_of[pc], 0) << std::hex << pc;
    int expected = 0;
    for (size_t k = 0; k < plan.first_block.size(); ++k) {
        EXPECT_EQ(plan.first_block[k], expected);
        for (int b = plan.first_block[k]; b < plan.first_block[k] + plan.block_count[k]; ++b) {
            EXPECT_EQ(plan.chunk_of[plan.pcs[static_cast<size_t>(b)]], k);
            EXPECT_EQ(plan.block_of[plan.pcs[static_cast<size_t>(b)]], b);
            if (b > plan.first_block[k]) {
                EXPECT_LT(plan.pcs[static_cast<size_t>(b) - 1], plan.pcs[static_cast<size_t>(b)]);
            }
        }
        expected += plan.block_count[k];
    }
    EXPECT_EQ(static_cast<size_t>(expected), plan.pcs.size());
}

// An image whose idle loops are not where the description has them is refused, naming the
// machine (or, when the description names none, its prefix) and the cause.
TEST_F(PlanFixture, ImageCheckNamesTheMachine) {
    const std::string loops = "idle_loop 0x5ED0 0x5F3A";
    ASSERT_NE(text.find(loops), std::string::npos);
    struct Case {
        const char* loops;
        const char* machine;  // the line added, or nullptr
        const char* refusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {"idle_loop 0x5ED0 0x5F3A", "machine Banc d'essai 3  # the examples", nullptr},
        {"idle_loop 0x5ED0 0x4000", "machine Banc d'essai 3  # the examples",
         "Banc d'essai 3: idle loop 0x4000 is not a translated BRA to itself: not the image this "
         "translation is described for"},
        {"idle_loop 0x4300 0x5F3A", "machine Banc d'essai 3",  // the BRK, never translated
         "Banc d'essai 3: idle loop 0x4300 is not a translated BRA to itself"},
        {"idle_loop 0x5ED0 0x4000", nullptr, "cex: idle loop 0x4000 is not a translated BRA to itself"},
    };
    for (const Case& c : cases) {
        std::string changed = text;
        changed.replace(changed.find(loops), loops.size(), c.loops);
        if (c.machine != nullptr) changed += std::string(c.machine) + "\n";
        std::string error;
        const std::optional<ChunkDescription> cd = parse_chunk_description(changed, image, error);
        ASSERT_TRUE(cd) << c.loops << ": " << error;
        std::vector<uint8_t> view;
        ASSERT_TRUE(translate65::bank_view(cd->base, cd->base.banks[0], image, view, error)) << error;
        const translate65::Coverage cov = translate65::compute_coverage(cd->base, cd->base.banks[0], std::move(view));
        const std::string refusal = check_image(*cd, cov, make_plan(*cd, cov));
        if (c.refusal == nullptr)
            EXPECT_EQ(refusal, "") << c.loops;
        else
            EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << c.loops << ": " << refusal;
    }
    std::string error;
    EXPECT_FALSE(parse_chunk_description(text + "machine  # nothing\n", image, error)) << "a machine without a name";
}

}  // namespace
}  // namespace chunk65
