// The translation against the interpreter on random 68000 programs (made by the translator's
// own maker, with instructions it cannot translate mixed in): the same program run slice by
// slice with the all-zero chunk index and with its translation must leave the same machine
// after every slice, and after single steps taken between slices.
#include <gtest/gtest.h>

#include <vector>

#include "ams_program1_translation.h"
#include "ams_program2_translation.h"
#include "ams_program3_translation.h"
#include "ams_program4_translation.h"
#include "machines/amsterdam/tests/machine_state.h"
#include "machines/amsterdam/tests/test_machine.h"

namespace brisel::amsterdam::test {
namespace {

constexpr int kSlices = 60;

// Powers the program's machine on; with `translated` its translation runs.
void start(const AmsTranslation& t, bool translated) {
    std::memset(ams_memory, 0, sizeof ams_memory);
    std::memcpy(ams_memory + kRomOffset, t.rom, kRomSize);
    ams_devices_power_on();
    ams_run = AmsRunState{};
    ams_processor_power_on();
    ams_offer_translation(translated ? &t : nullptr);
    ASSERT_EQ(ams_choose_translation(ams_memory + kRomOffset), translated ? 1 : 0);
}

// Runs the program: slices, and every seventh slice a few single steps first, as the start
// jitter takes them; the state after each.
std::vector<MachineState> run(const AmsTranslation& t, bool translated) {
    start(t, translated);
    std::vector<MachineState> states;
    for (int i = 0; i < kSlices; ++i) {
        if (i % 7 == 3) {
            for (int k = 0; k < 50; ++k) ams_single_step();
            states.push_back(MachineState::now());
        }
        ams_devices.keys[i & 1] = static_cast<uint8_t>(i * 37);
        ams_devices.sensors[i & 7] ^= static_cast<uint8_t>(i);
        ams_run_slices(1);
        states.push_back(MachineState::now());
    }
    return states;
}

TEST(AmsTranslation, RandomProgramsMatchTheInterpreterAfterEverySlice) {
    const AmsTranslation* programs[] = {&ams_program1_translation(), &ams_program2_translation(),
                                        &ams_program3_translation(), &ams_program4_translation()};
    for (int p = 0; p < 4; ++p) {
        const AmsTranslation& t = *programs[p];
        std::vector<MachineState> interpreted = run(t, false);
        uint32_t interpreted_instructions = ams_run.interpreted_count;
        std::vector<MachineState> translated = run(t, true);
        ASSERT_EQ(interpreted.size(), translated.size());
        for (size_t i = 0; i < interpreted.size(); ++i) {
            std::string d = interpreted[i].difference(translated[i]);
            ASSERT_EQ(d, "") << "program " << p + 1 << ", state " << i;
        }
        // The translation did run: fewer instructions went to the interpreter.
        EXPECT_LT(ams_run.interpreted_count, interpreted_instructions / 4 * 3) << "program " << p + 1;
        EXPECT_GT(interpreted.back().node_counter, 10u) << "program " << p + 1;
    }
}

}  // namespace
}  // namespace brisel::amsterdam::test
