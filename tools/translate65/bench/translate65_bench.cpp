// translate65_bench: emulated cycles per second of the NMOS functional test program run
// from 0x0400 to its success address, interpreted (every table entry the untranslated-PC
// stub) and translated, and their ratio. Best of several rounds.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fx6502_translation.h"
#include "tools/translate65/tests/harness_machine.h"
#include "tools/translate65/tests/image_file.h"

namespace {
// Two distinct tag types give two instantiations of HarnessUnit, so static members such as core_
// exist once per tag and the two runs share no machine state.
struct BenchT {};
struct BenchI {};
}  // namespace
using Translated = translate65::harness::HarnessUnit<BenchT>;
using Interpreted = translate65::harness::HarnessUnit<BenchI>;
T65_HARNESS_GLUE(translate65::tests::fx6502, fx6502, Translated)

namespace {

// PC is compared with this address between slices only, so the program has to stay there once it
// arrives.
constexpr uint16_t kSuccess = 0x3469;

// Returns the best rate of three rounds, or 0 as the failure value that main tests for. cycles_out
// is overwritten each round and ends up holding the count of the last one run.
template <class Unit>
double cycles_per_second(const std::vector<uint8_t>& image, uint64_t& cycles_out) {
    translate65::harness::MachineConfig config;
    config.ram_last = 0xFFFF;
    // One past the last 16-bit address, so no address falls in ROM and the program can write
    // anywhere.
    config.rom_first = 0x10000;
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        // Each round starts from a fresh machine, set up before the clock is read so that loading
        // the image is not timed.
        Unit::power_on(image, config, 0x0400);
        const auto start = std::chrono::steady_clock::now();
        // Slices of a million cycles, as a front end runs its machine.
        while (Unit::core_.cpu.PC != kSuccess && Unit::core_.cpu.cycles < 400'000'000)
            Unit::run_until(Unit::core_.cpu.cycles + 1'000'000);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cycles_out = Unit::core_.cpu.cycles;
        // Reaching the cap of 400 million cycles elsewhere fails the whole measurement, even if an
        // earlier round had set a best rate.
        if (Unit::core_.cpu.PC != kSuccess) return 0;
        const double rate = static_cast<double>(Unit::core_.cpu.cycles) / seconds;
        if (rate > best) best = rate;
    }
    return best;
}

}  // namespace

int main() {
    std::vector<uint8_t> image;
    const std::string path = std::string(BRISEL_TESTDATA_DIR) + "/6502/6502_functional_test.bin";
    if (!translate65::harness::read_image(path, image)) {
        std::fprintf(stderr, "translate65_bench: %s not found\n", path.c_str());
        return 1;
    }
    Translated::bind_table(translate65::tests::fx6502::fx6502_handler_table,
                           &translate65::tests::fx6502::fx6502_untranslated_stub);
    Interpreted::bind_table(nullptr, nullptr);
    uint64_t ci = 0, ct = 0;
    const double interpreted = cycles_per_second<Interpreted>(image, ci);
    const double translated = cycles_per_second<Translated>(image, ct);
    // The ratio means something only if both runs did the same emulated work, so differing cycle
    // counts are treated as a failure, just like a rate of 0.
    if (interpreted == 0 || translated == 0 || ci != ct) {
        std::fprintf(stderr, "translate65_bench: a run did not reach the success address alike\n");
        return 1;
    }
    std::printf("functional test cycles: %llu cycles\n", static_cast<unsigned long long>(ci));
    std::printf("interpreted: %.1f M cycles/s\n", interpreted / 1e6);
    std::printf("translated: %.1f M cycles/s\n", translated / 1e6);
    std::printf("translated/interpreted: %.2f x\n", translated / interpreted);
    return 0;
}
