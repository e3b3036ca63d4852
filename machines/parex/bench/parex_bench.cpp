// parex_bench: the Par Excellence's run-time speed on its stand-in firmware while it
// searches, fallback-only and translated into one function: machine seconds per second,
// millions of cycles per second, their ratio, and LED scans (2 windows of 250 ms) per
// second. Prints figures only.
#include <chrono>
#include <cstdio>

#include "machines/parex/firmware.h"
#include "machines/parex/game.h"
#include "machines/parex/leds.h"
#include "machines/parex/machine.h"
#include "machines/parex/panel.h"
#include "machines/parex/power_on.h"
#include "machines/parex/run_until.h"
#include "parex_standin_onefn.h"

namespace brisel::parex::test {
extern const uint8_t kStandIn0[32768];
}

namespace {

using namespace brisel::parex;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Figures {
    double machine_per_second, mcycles_per_second, scans_per_second;
};

Figures measure(ParexRunFn run, double machine_seconds) {
    parex_install_stand_in_firmware(test::kStandIn0, true);
    parex_set_other_image_run(run);
    parex_front_reset();
    Figures f{};
    if (!parex_start()) return f;
    parex_press_key(kKeyMove);  // the stand-in searches from here on
    ParexMachine& m = parex_machine();
    const uint64_t c0 = m.core.cpu.cycles;
    const double t0 = now();
    parex_run_for(static_cast<uint64_t>(machine_seconds * kClockHz));
    const double t1 = now();
    const double cycles = static_cast<double>(m.core.cpu.cycles - c0);
    f.machine_per_second = cycles / kClockHz / (t1 - t0);
    f.mcycles_per_second = cycles / 1e6 / (t1 - t0);
    const double s0 = now();
    int scans = 0;
    while (now() - s0 < 1.0) {
        parex_scan_leds(2, 250.0);
        ++scans;
    }
    f.scans_per_second = scans / (now() - s0);
    return f;
}

}  // namespace

int main() {
    const Figures fallback = measure(nullptr, 20.0);
    const Figures translated = measure(brisel::parex::standin::parex_run_standin, 100.0);
    std::printf("parex fallback: %.1f machine s/s\n", fallback.machine_per_second);
    std::printf("parex fallback: %.1f M cycles/s\n", fallback.mcycles_per_second);
    std::printf("parex fallback: %.1f scans/s\n", fallback.scans_per_second);
    std::printf("parex translated: %.1f machine s/s\n", translated.machine_per_second);
    std::printf("parex translated: %.1f M cycles/s\n", translated.mcycles_per_second);
    std::printf("parex translated: %.1f scans/s\n", translated.scans_per_second);
    std::printf(
        "parex translated / fallback: %.2f x\n",
        fallback.mcycles_per_second > 0 ? translated.mcycles_per_second / fallback.mcycles_per_second : 0.0);
    return 0;
}
