// mm4_bench: the MM IV unit at full speed on its stand-in firmware, searching: machine
// seconds per real second and 65C02 cycles per second, interpreted and translated (the
// stand-in translated with the MM IV's description), and their ratio.
#include <chrono>
#include <cstdio>

#include "machines/mm4/firmware.h"
#include "machines/mm4/front_ops.h"
#include "machines/mm4/game.h"
#include "machines/mm4/machine.h"
#include "machines/mm4/power_on.h"
#include "machines/mm4/run_loop.h"
#include "machines/mm4/tests/standin_images.h"
#include "machines/mm4/tests/standin_table.h"

namespace {

using namespace brisel::mm4;

constexpr double kMachineSeconds = 60.0;

// Cycles per real second while the stand-in searches, over kMachineSeconds of machine time.
double searching_rate(bool translated) {
    test::use_translated_standin(translated);
    mm4_front_reset();
    if (!mm4_start()) {
        std::fprintf(stderr, "mm4_bench: the stand-in did not power on\n");
        return 0;
    }
    toolkit::RulesMove move{};
    toolkit::rules_find_move(&mm4_game().board, "e2e4", &move);
    mm4_enter_move(move, kTakenByDisplay);
    const uint64_t c0 = mm4_machine().core.cpu.cycles;
    const auto t0 = std::chrono::steady_clock::now();
    const uint64_t slice = kClockHz / 50;
    while (mm4_machine().core.cpu.cycles - c0 < static_cast<uint64_t>(kMachineSeconds * kClockHz))
        mm4_run_for(slice);
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return static_cast<double>(mm4_machine().core.cpu.cycles - c0) / real;
}

}  // namespace

int main() {
    mm4_install_stand_in_firmware(test::kStandIn0);
    const double interpreted = searching_rate(false);
    const double translated = searching_rate(true);
    std::printf("mm4 interpreted: %.1f machine s/s\n", interpreted / kClockHz);
    std::printf("mm4 interpreted: %.1f M cycles/s\n", interpreted / 1e6);
    std::printf("mm4 translated: %.1f machine s/s\n", translated / kClockHz);
    std::printf("mm4 translated: %.1f M cycles/s\n", translated / 1e6);
    std::printf("mm4 translated / interpreted: %.2f x\n", interpreted > 0 ? translated / interpreted : 0.0);
    return 0;
}
