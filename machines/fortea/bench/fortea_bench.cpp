// fortea_bench: how fast the Forte A is emulated, on the stand-in firmware searching (and
// waiting in its idle loop): machine seconds per real second and 65C02 cycles per second,
// on the interpreter alone and in chunks, and their ratio. Prints figures, asserts nothing.
#include <chrono>
#include <cstdio>

#include "machines/fortea/machine.h"
#include "machines/fortea/panel.h"
#include "machines/fortea/run_until.h"
#ifdef FA_BENCH_TRANSLATED
#include "machines/fortea/tests/standin_chunks.h"
#endif

namespace brisel::fortea::test {
extern const uint8_t kStandIn0[65536];
}

namespace {

using namespace brisel::fortea;

struct Figure {
    double machine_per_real;
    double cycles_per_second;
};

// Boots the stand-in, then measures `seconds` of machine time: searching (a move played
// on its board) or idle.
Figure measure(const chunk65::ChunkTranslation* translation, bool searching, double seconds) {
    fa_set_other_image_translation(translation);
    fa_hardware_reset(test::kStandIn0);
    fa_run_until(15'000'008);
    for (int key : {kKeyBoot, kKeyLevelMenu, kKeyLevel, kKeyGo}) fa_press_key(key);
    if (searching) {
        fa_press_square(12);
        fa_press_square(28);
    }
    const uint64_t cycles = static_cast<uint64_t>(seconds * static_cast<double>(kClockHz));
    const uint64_t start_cycles = fa_machine().core.cpu.cycles;
    const auto start = std::chrono::steady_clock::now();
    fa_run_for(cycles);
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double done = static_cast<double>(fa_machine().core.cpu.cycles - start_cycles);
    fa_set_other_image_translation(nullptr);
    return Figure{done / static_cast<double>(kClockHz) / real, done / real};
}

}  // namespace

int main() {
    const Figure interpreted = measure(nullptr, true, 20.0);
    std::printf("fortea interpreted: %.1f machine s/s\n", interpreted.machine_per_real);
    std::printf("fortea interpreted: %.1f M cycles/s\n", interpreted.cycles_per_second / 1e6);
#ifdef FA_BENCH_TRANSLATED
    const Figure chunks = measure(&standin::fa_chunk_translation(), true, 100.0);
    std::printf("fortea chunks: %.1f machine s/s\n", chunks.machine_per_real);
    std::printf("fortea chunks: %.1f M cycles/s\n", chunks.cycles_per_second / 1e6);
    std::printf("fortea chunks over interpreted: %.1f x\n",
                chunks.machine_per_real / interpreted.machine_per_real);
    const Figure idle = measure(&standin::fa_chunk_translation(), false, 2000.0);
    std::printf("fortea idle in chunks: %.1f machine s/s\n", idle.machine_per_real);
#endif
    const Figure idle_interpreted = measure(nullptr, false, 100.0);
    std::printf("fortea idle interpreted: %.1f machine s/s\n", idle_interpreted.machine_per_real);
    return 0;
}
