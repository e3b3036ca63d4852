// corona_bench: the Corona unit at full speed on its stand-in firmware, searching: machine
// seconds per real second and 65C02 cycles per second, interpreted and translated (the
// stand-in translated with the Corona's description, both banks), their ratio, the bank
// switches per machine second, and the real seconds of a power-on and of a set-up.
//
// The search is measured in two mixes. The firmware switches banks only around its calls
// into bank 1, from RAM code, and each switch copies 32 KB; the stand-in's search of about
// 1,100 cycles a node calls bank 1 at every node (some 8,800 switches per machine second),
// which makes the copies most of the translated run's time. The first mix, the one the
// targets are read on, calls bank 1 at every 16th node (some 550 switches per machine
// second); the second is the stand-in's own, every node, kept for comparison.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machines/common/real_clock.h"
#include "machines/common/received_position.h"
#include "machines/corona/firmware.h"
#include "machines/corona/game.h"
#include "machines/corona/machine.h"
#include "machines/corona/play.h"
#include "machines/corona/power_on.h"
#include "machines/corona/run_loop.h"
#include "machines/corona/tests/standin_tables.h"

namespace brisel::corona::test {
extern const uint8_t kStandIn0[65536];
}

namespace {

using namespace brisel::corona;

constexpr double kMachineSeconds = 60.0;
constexpr uint16_t kBank1Every = 0x2C;  // the stand-in's mask: bank 1 at nodes & mask == 0

struct Rate {
    double cycles_per_second;
    double switches_per_machine_second;
    double power_on_seconds;
};

// The stand-in searching after PLAY, over kMachineSeconds of machine time, calling bank 1 at
// the nodes whose count ANDed with bank1_mask is 0.
Rate searching_rate(bool translated, uint8_t bank1_mask) {
    test::use_standin_tables(translated);
    cor_front_reset();
    Rate r{};
    const double p0 = brisel::machines::real_seconds();
    if (!cor_start()) {
        std::fprintf(stderr, "corona_bench: the stand-in did not power on\n");
        return r;
    }
    r.power_on_seconds = brisel::machines::real_seconds() - p0;
    CorMachine& m = cor_machine();
    m.block.memory[kBank1Every] = bank1_mask;
    cor_press(kKeyPlay);
    const uint64_t c0 = m.core.cpu.cycles, s0 = m.bank_switches;
    const double t0 = brisel::machines::real_seconds();
    while (m.core.cpu.cycles - c0 < static_cast<uint64_t>(kMachineSeconds * kClockHz))
        cor_run_for(kClockHz / 50);
    const double real = brisel::machines::real_seconds() - t0;
    const double cycles = static_cast<double>(m.core.cpu.cycles - c0);
    r.cycles_per_second = cycles / real;
    r.switches_per_machine_second = static_cast<double>(m.bank_switches - s0) / (cycles / kClockHz);
    return r;
}

// Real seconds of the set-up path for a 12-piece FEN followed by 30 moves in ANALYSIS mode,
// from the power-on instantane (the store emptied first).
double set_up_seconds(bool translated) {
    test::use_standin_tables(translated);
    cor_front_reset();
    if (!cor_start()) return -1;
    std::string line = "position fen 4k3/pppp4/8/8/8/8/PPPP4/R3K2R w - - 0 1 moves";
    const char* cycle[4] = {" a1b1", " e8f8", " b1a1", " f8e8"};
    for (int i = 0; i < 30; ++i) line += cycle[i % 4];
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    std::vector<char*> tokens;
    for (char* t = std::strtok(text.data(), " "); t != nullptr; t = std::strtok(nullptr, " "))
        tokens.push_back(t);
    brisel::machines::PositionNote note{};
    brisel::machines::received_position_parse(&cor_received(), tokens.data(), static_cast<int>(tokens.size()),
                                              &note);
    const double t0 = brisel::machines::real_seconds();
    const int placed = cor_place(30);
    const double seconds = brisel::machines::real_seconds() - t0;
    return placed ? seconds : -1;
}

void print_mix(const char* mix, const Rate& interpreted, const Rate& translated) {
    std::printf("corona interpreted%s: %.1f machine s/s\n", mix, interpreted.cycles_per_second / kClockHz);
    std::printf("corona interpreted%s: %.1f M cycles/s\n", mix, interpreted.cycles_per_second / 1e6);
    std::printf("corona translated%s: %.1f machine s/s\n", mix, translated.cycles_per_second / kClockHz);
    std::printf("corona translated%s: %.1f M cycles/s\n", mix, translated.cycles_per_second / 1e6);
    std::printf("corona translated / interpreted%s: %.2f x\n", mix,
                interpreted.cycles_per_second > 0
                    ? translated.cycles_per_second / interpreted.cycles_per_second
                    : 0.0);
    std::printf("corona bank switches%s: %.0f per machine s\n", mix, translated.switches_per_machine_second);
}

}  // namespace

int main() {
    cor_install_stand_in_firmware(test::kStandIn0);
    const Rate interpreted = searching_rate(false, 0x0F);
    const Rate translated = searching_rate(true, 0x0F);
    const Rate interpreted_every_node = searching_rate(false, 0);
    const Rate translated_every_node = searching_rate(true, 0);
    print_mix("", interpreted, translated);
    print_mix(", bank 1 at every node", interpreted_every_node, translated_every_node);
    std::printf("corona power-on (interpreted): %.3f s\n", interpreted.power_on_seconds);
    std::printf("corona power-on (translated): %.3f s\n", translated.power_on_seconds);
    std::printf("corona set-up of a 12-piece FEN and 30 ANALYSIS moves (interpreted): %.3f s\n",
                set_up_seconds(false));
    std::printf("corona set-up of a 12-piece FEN and 30 ANALYSIS moves (translated): %.3f s\n",
                set_up_seconds(true));
    test::use_standin_tables(false);
    return 0;
}
