// The Victoria's image, built in: it boots to level A and plays a short game, and its
// translation equals the interpreter at every return of run until from power-on. The
// translation's summary is printed beside the figures the real image is known for (never
// asserted here: the generator checks its own). Built only when the image is (label rom).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "machines/victoria/firmware.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/run_loop.h"
#include "machines/victoria/tests/vic_differential.h"
#include "machines/victoria/tests/vic_session.h"
#include "machines/victoria/translation_glue.h"

namespace brisel::victoria::test {
namespace {

TEST(VictoriaRom, BootsAndPlaysAShortGame) {
    UciSession s(nullptr);
    machines::testing::play_short_game(s, 4, 3000, ": Conchess Plymate Victoria, niveau A, instantane garde");
}

// Entries of the table copy that are not the untranslated-PC stub.
size_t translated_entries() {
    size_t n = 0;
    for (const auto entry : vic_machine().block.table_copy) n += entry != &vic_untranslated_stub ? 1 : 0;
    return n;
}

TEST(VictoriaRom, TranslationEqualsTheInterpreterAtEveryReturn) {
#ifndef VIC_ROM_TEST_TRANSLATED
    GTEST_SKIP() << "this build has no translation of the image (a cross build without the host translator)";
#else
    const uint8_t* image = vic_firmware_slot().built_in().bytes;
    ASSERT_NE(image, nullptr);
    struct Case {
        uint32_t seed;
        uint64_t max_slice;
    };
    for (const Case c : {Case{1, 150}, Case{2, 5000}, Case{3, 400000}}) {
        const MachineRun interpreted = run_differential(image, [] { vic_select_table(nullptr); }, c.seed, c.max_slice);
        EXPECT_EQ(translated_entries(), 0u);
        const MachineRun translated = run_differential(image, [] {}, c.seed, c.max_slice);
        const size_t entries = translated_entries();
        EXPECT_GT(entries, 0u) << "the built-in image runs on its translation";
        ASSERT_EQ(first_difference(interpreted, translated), "") << "seed " << c.seed;
        EXPECT_LT(translated.passages * 4, interpreted.passages) << entries << " translated entries";
    }
#ifdef VIC_TRANSLATION_SUMMARY
    std::ifstream in(VIC_TRANSLATION_SUMMARY);
    const std::string summary((std::istreambuf_iterator<char>(in)), {});
    std::printf("translated entries in the table: %zu (the real image's: 11163 translated instructions from "
                "0x8000 to 0xFFD6, 54373 stub entries, 3400 block heads, 1455 hot handlers)\n%s",
                translated_entries(), summary.c_str());
#endif
#endif
}

}  // namespace
}  // namespace brisel::victoria::test
