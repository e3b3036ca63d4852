// modena_bench: the Modena unit at full speed on its stand-in firmware, searching: machine
// seconds per real second and 65C02 cycles per second, interpreted and translated (the
// stand-in translated with the Modena's description), their ratio, and the real seconds of
// a 12-piece POS set-up followed by 30 MEM-mode moves.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machines/common/real_clock.h"
#include "machines/common/received_position.h"
#include "machines/modena/firmware.h"
#include "machines/modena/front_ops.h"
#include "machines/modena/game.h"
#include "machines/modena/machine.h"
#include "machines/modena/play.h"
#include "machines/modena/power_on.h"
#include "machines/modena/run_loop.h"
#include "machines/modena/tests/standin_images.h"
#include "machines/modena/tests/standin_table.h"

namespace {

using namespace brisel::modena;

constexpr double kMachineSeconds = 60.0;

// Cycles per real second while the stand-in searches, over kMachineSeconds of machine time.
double searching_rate(bool translated) {
    test::use_translated_standin(translated);
    mod_front_reset();
    if (!mod_start()) {
        std::fprintf(stderr, "modena_bench: the stand-in did not power on\n");
        return 0;
    }
    toolkit::RulesMove move{};
    toolkit::rules_find_move(&mod_game().board, "e2e4", &move);
    mod_enter_move(move, 1);
    const uint64_t c0 = mod_machine().core.cpu.cycles;
    const auto t0 = std::chrono::steady_clock::now();
    const uint64_t slice = kClockHz / 50;
    while (mod_machine().core.cpu.cycles - c0 < static_cast<uint64_t>(kMachineSeconds * kClockHz))
        mod_run_for(slice);
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return static_cast<double>(mod_machine().core.cpu.cycles - c0) / real;
}

// Real seconds of the set-up path for a 12-piece FEN followed by 30 moves in MEM mode, from
// the power-on instantane (the chain emptied first).
double set_up_seconds() {
    test::use_translated_standin(true);
    mod_front_reset();
    if (!mod_start()) return 0;
    std::string line = "position fen 4k3/pppp4/8/8/8/8/PPPP4/R3K2R w - - 0 1 moves";
    const char* cycle[4] = {" a1b1", " e8f8", " b1a1", " f8e8"};
    for (int i = 0; i < 30; ++i) line += cycle[i % 4];
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    std::vector<char*> tokens;
    for (char* t = std::strtok(text.data(), " "); t != nullptr; t = std::strtok(nullptr, " "))
        tokens.push_back(t);
    brisel::machines::PositionNote note{};
    brisel::machines::received_position_parse(&mod_received(), tokens.data(), static_cast<int>(tokens.size()),
                                              &note);
    const double t0 = brisel::machines::real_seconds();
    const int placed = mod_place(30);
    const double seconds = brisel::machines::real_seconds() - t0;
    return placed ? seconds : -1;
}

}  // namespace

int main() {
    mod_install_stand_in_firmware(test::kStandIn0);
    const double interpreted = searching_rate(false);
    const double translated = searching_rate(true);
    std::printf("modena interpreted: %.1f machine s/s\n", interpreted / kClockHz);
    std::printf("modena interpreted: %.1f M cycles/s\n", interpreted / 1e6);
    std::printf("modena translated: %.1f machine s/s\n", translated / kClockHz);
    std::printf("modena translated: %.1f M cycles/s\n", translated / 1e6);
    std::printf("modena translated / interpreted: %.2f x\n",
                interpreted > 0 ? translated / interpreted : 0.0);
    const double set_up = set_up_seconds();
    std::printf("modena set-up of a 12-piece FEN and 30 MEM-mode moves (translated): %.3f s\n", set_up);
    return 0;
}
