// The generated programs of the one-function proofs (translate65_onefn_programs, in
// T65_PROGRAMS_DIR): a translated unit and a fallback-only unit on one image, compared over
// random slices from power-on, and the random programs' interrupt windows and hook.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/translate65/tests/differential.h"
#include "tools/translate65/tests/image_file.h"
#include "tools/translate65/tests/onefn_harness.h"

namespace translate65::onefn_programs {

// Two units on one image, translated and fallback-only, compared over random slices.
template <class T, class I>
void compare(const std::string& file, const onefn_harness::OnefnConfig& config, int (*translated)(uint64_t),
             uint64_t cycles, uint64_t seed, uint64_t max_slice, bool io = true) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(harness::read_rom(std::string(T65_PROGRAMS_DIR) + "/" + file, 0x8000, image)) << file;
    T::power_on(image, config, translated);
    I::power_on(image, config, onefn_harness::fallback_run<I>);
    harness::DifferentialPlan plan;
    plan.seed = seed;
    plan.max_cycles = cycles;
    plan.max_slice = max_slice;
    const harness::DifferentialRun run =
        harness::run_slices<T, I>(plan, [] { return onefn_harness::difference<T, I>(); });
    EXPECT_TRUE(run.equal) << file;
    EXPECT_GT(I::nodes_, 0u) << file << " never reached its hook";
    if (io) {
        EXPECT_GT(I::io_.size(), 0u) << file;
    }
    // Code reached only through computed transfers runs in the fallback loop, the rest natively.
    EXPECT_LT(T::instructions_, I::instructions_) << file << ": nothing ran natively";
}

// The hook that random program k's description names.
inline uint16_t hook_of(int k) {
    std::ifstream in(std::string(T65_PROGRAMS_DIR) + "/onefn_rand_" + std::to_string(k) + ".t65");
    std::string word;
    while (in >> word)
        if (word == "hook" && in >> word) return static_cast<uint16_t>(std::stoul(word, nullptr, 16));
    return 0;
}

// Windows of 61 or 62 cycles every 1,750 1/4: the interrupt routine returns inside a
// window, masked sections lose windows, and slices end inside windows often.
inline onefn_harness::OnefnConfig random_config(int k) {
    onefn_harness::OnefnConfig c;
    c.windows = ::onefn::WindowRule{7001, 4, 3, 250};
    c.hook_pc = hook_of(k);
    return c;
}

}  // namespace translate65::onefn_programs
