// varlo65_bench: how fast the Varlo65 C unit emulates, on the stand-in firmware searching at
// maximum speed. Prints emulated machine seconds per real second and 65C02 cycles per
// second for the interpreter-only run function and, where the build has it, for the
// stand-in's translation, with their ratio.
#include <cstdint>
#include <cstdio>

#include "machines/common/real_clock.h"
#include "machines/varlo65/firmware.h"
#include "machines/varlo65/machine.h"
#include "machines/varlo65/panel.h"
#include "machines/varlo65/power_on.h"
#include "machines/varlo65/run_loop.h"
#include "machines/varlo65/tests/standin_images.h"
#ifdef VARLO_BENCH_TRANSLATED
#include "machines/varlo65/tests/standin_translation.h"
#endif

namespace {

using namespace brisel::varlo65;

// Machine seconds per real second of `run` over 60 machine seconds of searching.
bool measure(const char* name, int (*run)(uint64_t), double* machine_per_real) {
    if (!varlo_start()) {
        std::fprintf(stderr, "varlo65_bench: the stand-in did not power on\n");
        return false;
    }
    varlo_press_key(kKeyEnt);  // the stand-in searches until the next ENT
    varlo_set_run_seam(run);
    const uint64_t cycles0 = varlo_cpu().cycles;
    const double t0 = brisel::machines::real_seconds();
    for (int slice = 0; slice < 60 * 50; ++slice) varlo_run_for(kClockHz / 50);
    const double real = brisel::machines::real_seconds() - t0;
    varlo_set_run_seam(nullptr);
    const double cycles = static_cast<double>(varlo_cpu().cycles - cycles0);
    *machine_per_real = cycles / kClockHz / real;
    std::printf("varlo65 %s: %.2f machine s/s\n", name, *machine_per_real);
    std::printf("varlo65 %s: %.1f M cycles/s\n", name, cycles / real / 1e6);
    return true;
}

}  // namespace

int main() {
    varlo_install_stand_in_firmware(brisel::varlo65::test::kStandIn0);
    double interpreted = 0;
    if (!measure("interpreter", varlo_run_interpreted, &interpreted)) return 1;
#ifdef VARLO_BENCH_TRANSLATED
    double translated = 0;
    if (!measure("translated", brisel::varlo65::test::standin_run_translated, &translated)) return 1;
    std::printf("varlo65 translated/interpreter: %.2f x\n", interpreted > 0 ? translated / interpreted : 0.0);
#endif
    return 0;
}
