// victoria_bench: how fast the Victoria unit emulates, on the stand-in firmware searching at
// maximum speed. Prints emulated machine seconds per real second and 65C02 cycles per second.
#include <cstdint>
#include <cstdio>

#include "machines/common/real_clock.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/power_on.h"
#include "machines/victoria/run_loop.h"

namespace brisel::victoria::test {
extern const uint8_t kStandIn0[32768];
}

int main() {
    using namespace brisel::victoria;
    vic_install_stand_in_firmware(test::kStandIn0);
    if (!vic_start()) {
        std::fprintf(stderr, "victoria_bench: the stand-in did not power on\n");
        return 1;
    }
    vic_press(kKeyWhite);  // the stand-in searches until Stop
    VicMachine& m = vic_machine();
    const uint64_t nodes0 = m.node_counter;
    const uint64_t cycles0 = m.core.cpu.cycles;
    const double t0 = brisel::machines::real_seconds();
    const uint64_t machine_seconds = 60;
    for (uint64_t s = 0; s < machine_seconds * 50; ++s) vic_run_for(kClockHz / 50);
    const double real = brisel::machines::real_seconds() - t0;
    const double cycles = static_cast<double>(m.core.cpu.cycles - cycles0);
    std::printf("victoria emulation: %.2f machine s/s\n", cycles / kClockHz / real);
    std::printf("victoria interpreter: %.1f M cycles/s\n", cycles / real / 1e6);
    std::printf("victoria stand-in search: %.0f nodes/s\n", static_cast<double>(m.node_counter - nodes0) / real);
    return 0;
}
