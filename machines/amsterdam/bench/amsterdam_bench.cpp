// How fast the Amsterdam is emulated, on the stand-in firmware while it searches (its node
// loop, divisions, rotations and interrupt handler): machine seconds per real second and
// 68000 cycles per second, interpreted (no translation) and translated, and their ratio.
#include <chrono>
#include <cstdio>

#include "ams_standin_translation.h"
#include "machines/amsterdam/firmware.h"
#include "machines/amsterdam/operation.h"
#include "machines/amsterdam/power_on.h"
#include "machines/amsterdam/run_time.h"

namespace brisel::amsterdam::test {
extern const uint8_t kStandIn0[65536];
}

namespace {

using namespace brisel::amsterdam;

// Machine seconds per real second while the machine searches.
double measure(const AmsTranslation* translation, double* cycles_per_second) {
    ams_install_stand_in_firmware(test::kStandIn0, translation);
    ams_power_on_forget();
    if (!ams_start()) return 0;
    ams_press_key(kKeyEnt);  // the search runs until ENT
    const int slices = translation ? 3000 : 1000;
    uint64_t first = ams_cycles_executed();
    auto t0 = std::chrono::steady_clock::now();
    ams_run_slices(slices);
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cycles = static_cast<double>(ams_cycles_executed() - first);
    *cycles_per_second = cycles / real;
    return cycles / static_cast<double>(kClockHz) / real;
}

}  // namespace

int main() {
    double interpreted_cycles = 0, translated_cycles = 0;
    double interpreted = measure(nullptr, &interpreted_cycles);
    double translated = measure(&ams_standin_translation(), &translated_cycles);
    std::printf("amsterdam interpreter: %.1f machine s/s\n", interpreted);
    std::printf("amsterdam interpreter: %.1f M cycles/s\n", interpreted_cycles / 1e6);
    std::printf("amsterdam translated: %.1f machine s/s\n", translated);
    std::printf("amsterdam translated: %.1f M cycles/s\n", translated_cycles / 1e6);
    std::printf("amsterdam translated / interpreter: %.2f x\n",
                interpreted > 0 ? translated / interpreted : 0.0);
    return 0;
}
