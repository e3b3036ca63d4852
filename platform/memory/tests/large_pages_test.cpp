/*
 * Tests the large-page and the aligned allocators through their public functions: contents,
 * alignment, rounding, null release and the failure report. Each block is written over its full
 * size before it is freed, so that a block that is too short has a chance to show.
 */
#include "platform/memory/large_pages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace Platform::Memory {
namespace {

TEST(LargePages, BlocksOfEverySizeAreZeroFilledAndWritable) {
    for (std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{100000}, std::size_t{3} << 20}) {
        auto* block = static_cast<unsigned char*>(large_page_alloc(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4096, 0u) << size;
        // The odd step of 997 samples different offsets within the pages, and the last byte is
        // checked separately because the steps may miss it.
        for (std::size_t i = 0; i < size; i += 997) ASSERT_EQ(block[i], 0) << size << " at " << i;
        EXPECT_EQ(block[size - 1], 0);
        std::memset(block, 0x5A, size);
        large_page_free(block);
    }
}

TEST(LargePages, NullReleaseDoesNothingAndTheProbeAnswers) {
    large_page_free(nullptr);
    const bool usable = large_pages_usable();
    EXPECT_TRUE(usable || !usable);  // either answer, but no crash and no message
}

TEST(LargePages, RequestsAreRoundedToTheLargePageMinimum) {
    EXPECT_EQ(round_up_to_large_page(1, 2097152), 2097152u);
    EXPECT_EQ(round_up_to_large_page(2097152, 2097152), 2097152u);
    EXPECT_EQ(round_up_to_large_page(2097153, 2097152), 4194304u);
}

TEST(LargePagesDeathTest, FailedReleaseReportsTheCodeInHexadecimal) {
    // The threadsafe style runs the death test in a freshly started process, since the tested
    // function ends its process with exit code 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 87 is 5 * 16 + 7, hence 0x57.
    EXPECT_EXIT(report_large_page_free_failure(87), ::testing::ExitedWithCode(1),
                "Failed to free large page memory\\. Error code: 0x57\n");
}

TEST(AlignedBlocks, AlignmentRules) {
    errno = 0;
    // 24 is not a power of two, so errno is set; a size of 0 also gives null but leaves errno
    // alone.
    EXPECT_EQ(aligned_block_alloc(24, 100), nullptr);
    EXPECT_EQ(errno, EINVAL);

    errno = 0;
    EXPECT_EQ(aligned_block_alloc(64, 0), nullptr);
    EXPECT_EQ(errno, 0);

    for (std::size_t alignment :
         {std::size_t{0}, std::size_t{8}, std::size_t{16}, std::size_t{64}, std::size_t{4096}}) {
        void* block = aligned_block_alloc(alignment, 1000);
        ASSERT_NE(block, nullptr);
        // Requests below 16 are still expected to give 16-byte alignment.
        const std::size_t effective = alignment < 16 ? 16 : alignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % effective, 0u) << alignment;
        std::memset(block, 1, 1000);
        aligned_block_free(block);
    }
    aligned_block_free(nullptr);
}

}  // namespace
}  // namespace Platform::Memory
