// victoria_bench: how fast the Victoria unit emulates, on the stand-in firmware searching at
// maximum speed. Prints emulated machine seconds per real second and 65C02 cycles per second,
// on the unit's own table and, where the build has them, on the stand-in's translations.
#include <cstdint>
#include <cstdio>

#include "machines/common/real_clock.h"
#include "machines/victoria/firmware.h"
#include "machines/victoria/machine.h"
#include "machines/victoria/power_on.h"
#include "machines/victoria/run_loop.h"
#ifdef VIC_BENCH_TRANSLATED
#include "machines/victoria/tests/standin_tables.h"
#endif

namespace brisel::victoria::test {
extern const uint8_t kStandIn0[32768];
}

namespace {

using namespace brisel::victoria;

bool measure(const char* name, double& cycles_per_second) {
    if (!vic_start()) {
        std::fprintf(stderr, "victoria_bench: the stand-in did not power on\n");
        return false;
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
    cycles_per_second = cycles / real;
    std::printf("victoria emulation%s%s: %.2f machine s/s\n", *name ? " " : "", name,
                cycles / kClockHz / real);
    std::printf("victoria %s: %.1f M cycles/s\n", *name ? name : "interpreter", cycles / real / 1e6);
    std::printf("victoria stand-in search%s%s: %.0f nodes/s\n", *name ? " " : "", name,
                static_cast<double>(m.node_counter - nodes0) / real);
    return true;
}

}  // namespace

int main() {
    vic_install_stand_in_firmware(brisel::victoria::test::kStandIn0);
    double interpreted = 0;
    if (!measure("", interpreted)) return 1;
#ifdef VIC_BENCH_TRANSLATED
    using brisel::victoria::test::StandInTable;
    const struct {
        const char* name;
        StandInTable table;
    } sets[] = {{"translated nmos", StandInTable::Nmos}, {"translated cmos", StandInTable::Cmos}};
    for (const auto& set : sets) {
        brisel::victoria::test::use_standin_table(set.table);
        double translated = 0;
        if (!measure(set.name, translated)) return 1;
        std::printf("victoria %s / interpreter: %.2f x\n", set.name, translated / interpreted);
    }
    brisel::victoria::test::use_standin_table(StandInTable::Interpreted);
#endif
    return 0;
}
