// Prints the interpreter's emulated cycles per second on one core, for the two ways of
// binding a core to its bus: the bus type as a template parameter (inlined accesses) and
// a per-instance pair of plain function pointers.
#include <chrono>
#include <cstdio>
#include <vector>

#include "cpu65/bench/bench_programs.h"
#include "cpu65/bench/best_of.h"
#include "cpu65/bench/transfer_bench.h"
#include "cpu65/bus.h"
#include "cpu65/core.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TemplateBus {
    uint8_t* memory;
    int read(uint16_t address) const { return memory[address]; }
    void write(uint16_t address, uint8_t value) const { memory[address] = value; }
};

// The plain function pointers take no context argument, so the memory they work on has to be
// reached through a global.
uint8_t* g_pointer_bus_memory = nullptr;
int pointer_bus_read(uint16_t address) { return g_pointer_bus_memory[address]; }
void pointer_bus_write(uint16_t address, uint8_t value) { g_pointer_bus_memory[address] = value; }

template <class Core>
void reset_for(Core& core, uint16_t pc) {
    core.cpu = cpu65::Cpu65Block{};
    core.cpu.PC = pc;
    core.cpu.S = 0xFF;
    core.cpu.P = 0x34;
}

constexpr int kRounds = 15;

// One round: the functional test program from 0x0400 to its final trap.
template <class Core>
double functional_round(Core& core, std::vector<uint8_t>& memory, const std::vector<uint8_t>& image) {
    // Undoes whatever the previous round wrote to memory; the copy is made before the clock starts
    // and is not part of the figure.
    memory = image;
    reset_for(core, 0x0400);
    const auto t0 = Clock::now();
    for (;;) {
        const uint16_t pc = core.cpu.PC;
        core.cpu65_interpret();
        // The program stops by jumping or branching to itself, so a step that leaves PC where it
        // was ends the round. A trap at a failed test ends it in the same way, and the rate is
        // then taken over the cycles run up to there.
        if (core.cpu.PC == pc) break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return static_cast<double>(core.cpu.cycles) / seconds;
}

// One round: the arithmetic loop for a fixed number of cycles.
template <class Core>
double loop_round(Core& core, std::vector<uint8_t>& memory, uint64_t cycles_to_run) {
    memory = cpu65::bench::arithmetic_loop_image();
    reset_for(core, cpu65::bench::kArithmeticLoopStart);
    const auto t0 = Clock::now();
    while (core.cpu.cycles < cycles_to_run) core.cpu65_interpret();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // The last instruction may carry the count a few cycles past cycles_to_run, so the rate uses
    // the count reached, not the one asked for.
    return static_cast<double>(core.cpu.cycles) / seconds;
}

}  // namespace

// Runs each program on one core for all its rounds and then on the other. Without the test image
// only the functional figures are left out, and the exit code is still 0.
int main() {
    std::vector<uint8_t> memory(0x10000, 0);
    cpu65::Cpu65Core<TemplateBus> template_core{TemplateBus{memory.data()}};
    g_pointer_bus_memory = memory.data();
    cpu65::Cpu65Core<cpu65::FunctionPointerBus> pointer_core{
        cpu65::FunctionPointerBus{pointer_bus_read, pointer_bus_write}};

    std::vector<uint8_t> image;
    if (cpu65::bench::load_functional_test(image)) {
        const double t =
            cpu65::bench::best_of(kRounds, [&] { return functional_round(template_core, memory, image); });
        const double p =
            cpu65::bench::best_of(kRounds, [&] { return functional_round(pointer_core, memory, image); });
        std::printf("cpu65 interpreter (template bus), functional test: %.1f M cycles/s\n", t / 1e6);
        std::printf("cpu65 interpreter (function-pointer bus), functional test: %.1f M cycles/s\n", p / 1e6);
    } else {
        std::printf("cpu65 functional test: skipped (6502_functional_test.bin not found)\n");
    }
    // With kRounds = 15 this makes at least 3 billion emulated cycles for each binding.
    const uint64_t loop_cycles = 200'000'000;
    const double t =
        cpu65::bench::best_of(kRounds, [&] { return loop_round(template_core, memory, loop_cycles); });
    const double p =
        cpu65::bench::best_of(kRounds, [&] { return loop_round(pointer_core, memory, loop_cycles); });
    std::printf("cpu65 interpreter (template bus), arithmetic loop: %.1f M cycles/s\n", t / 1e6);
    std::printf("cpu65 interpreter (function-pointer bus), arithmetic loop: %.1f M cycles/s\n", p / 1e6);
    cpu65::bench::print_transfer_figures();
    return 0;
}
