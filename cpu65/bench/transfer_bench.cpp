/*
 * Times one small loop (INX, BNE, JMP) in two forms: handlers that return the next handler to a
 * dispatch loop, and functions that call each other directly. BenchUnit gives HandlerRuntime the
 * static state it works on: core, memory, run globals and handler table. print_transfer_figures
 * fills memory and the table before the first run, then derives the dispatch figure from emulated
 * cycles, while the nested figure counts calls.
 */
#include "cpu65/bench/transfer_bench.h"

#include "cpu65/bench/best_of.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "cpu65/core.h"
#include "cpu65/handler_runtime.h"
#include "cpu65/machine_block.h"

namespace cpu65::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

// A unit with flat memory and no interrupt: the deadline is the target.
struct BenchUnit {
    using Block = MachineBlock;
    using Runtime = HandlerRuntime<BenchUnit>;
    static constexpr bool kFirstHandlerFromCopy = true;
    struct Bus {
        int read(uint16_t a) const { return block_.memory[a]; }
        void write(uint16_t a, uint8_t v) const { block_.memory[a] = v; }
    };
    static inline Block block_{};
    static inline Cpu65Core<Bus> core_{};
    static inline HandlerRunGlobals globals_{};
    static inline HandlerFn table_[kAddressSpace]{};

    static Cpu65Block& cpu() { return core_.cpu; }
    static Block& block() { return block_; }
    static HandlerRunGlobals& run_globals() { return globals_; }
    static const HandlerFn* handler_table(int) { return table_; }
    // Interprets instructions until either the target is reached, which returns 0, or PC arrives
    // at an address whose table entry is not the untranslated stub, which returns 1.
    static int run_loop() {
        Cpu65Block& c = core_.cpu;
        while (c.cycles < globals_.target) {
            globals_.deadline = globals_.target;
            if (block_.table_copy[c.PC] != &Runtime::cpu65_untranslated_stub) return 1;
            core_.cpu65_interpret();
        }
        return 0;
    }
    // The first instruction is interpreted without looking at the target or the table; only then
    // do run_loop's tests apply.
    static int first_step() {
        core_.cpu65_interpret();
        return run_loop();
    }
};

// 0x0200 INX / 0x0201 BNE 0x0200 / 0x0203 JMP 0x0200, as per-instruction handlers.
Transfer h0200(HandlerState& s);
Transfer h0201(HandlerState& s);
Transfer h0203(HandlerState& s);
// Handlers call this before doing any work, so pc names an instruction that has not run yet and
// can be resumed there.
Transfer exit_at(HandlerState& s, uint16_t pc) {
    s.block->exit_pc = pc;
    return {&BenchUnit::Runtime::cpu65_exit_stub};
}
// The budget is tested only on entry, so an instruction once begun is completed. Entered with a
// budget of 1, INX leaves -1, and h0201 then exits with 0x0201.
Transfer h0200(HandlerState& s) {
    if (s.budget <= 0) return exit_at(s, 0x0200);
    s.x = (s.x + 1) & 0xFF;
    // Flags are not built here; the result itself is kept, and h0201 tests its low byte for zero.
    s.nz = s.x;
    s.budget -= 2;
    return {h0201};
}
Transfer h0201(HandlerState& s) {
    if (s.budget <= 0) return exit_at(s, 0x0201);
    // X wraps from 0xFF to 0 once in 256 turns; only then does control fall through to the JMP.
    if ((s.nz & 0xFF) != 0) {
        s.budget -= 3;
        return {h0200};
    }
    s.budget -= 2;
    return {h0203};
}
Transfer h0203(HandlerState& s) {
    if (s.budget <= 0) return exit_at(s, 0x0203);
    s.budget -= 3;
    return {h0200};
}

// The same handlers as nested calls, for comparison only: each transfer is a call that
// returns when the chain ends, so the chain is cut at a fixed depth to stay bounded.
constexpr int kNestedDepth = 1000;
void nested_0200(HandlerState& s, int depth);
// Does the work of h0201 without a budget test, and goes straight back to nested_0200 when the
// branch is not taken, with no step for the JMP. depth drops by one per call and ends the chain at
// 0.
void nested_0201(HandlerState& s, int depth) {
    if (depth == 0) return;
    if ((s.nz & 0xFF) != 0) {
        s.budget -= 3;
        nested_0200(s, depth - 1);
        return;
    }
    s.budget -= 2;
    nested_0200(s, depth - 1);
}
void nested_0200(HandlerState& s, int depth) {
    if (depth == 0) return;
    s.x = (s.x + 1) & 0xFF;
    s.nz = s.x;
    s.budget -= 2;
    nested_0201(s, depth - 1);
}

}  // namespace

void print_transfer_figures() {
    // The same three instructions as machine code, so interpreted steps follow the same loop as
    // the handlers. The branch offset 0xFD is -3: 0x0203 - 3 = 0x0200.
    BenchUnit::block_.memory[0x0200] = 0xE8;
    BenchUnit::block_.memory[0x0201] = 0xD0;
    BenchUnit::block_.memory[0x0202] = 0xFD;
    BenchUnit::block_.memory[0x0203] = 0x4C;
    BenchUnit::block_.memory[0x0204] = 0x00;
    BenchUnit::block_.memory[0x0205] = 0x02;
    // The stub goes into every entry first; filling it in after the three handlers would erase
    // them.
    for (HandlerFn& e : BenchUnit::table_) e = &BenchUnit::Runtime::cpu65_untranslated_stub;
    BenchUnit::table_[0x0200] = h0200;
    BenchUnit::table_[0x0201] = h0201;
    BenchUnit::table_[0x0203] = h0203;

    const double translated_cycles = best_of(kRounds, [&] {
        BenchUnit::core_.cpu = Cpu65Block{};
        BenchUnit::core_.cpu.PC = 0x0200;
        const uint64_t target = 500'000'000;
        const auto t0 = Clock::now();
        BenchUnit::Runtime::cpu65_run_until(target);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        return static_cast<double>(BenchUnit::core_.cpu.cycles) / seconds;
    });
    // The turn in which X wraps takes 7 cycles and three handlers. Over 256 turns that is 513
    // entries in 1282 cycles, or 0.4002 per cycle against the 0.4 used here.
    const double dispatch_rate = translated_cycles * 2 / 5;  // two handler entries per 5-cycle turn

    const double nested_rate = best_of(kRounds, [&] {
        HandlerState s{};
        s.block = &BenchUnit::block_;
        // 200,000 chains of depth 1000 make 200 million counted calls per round.
        const int chains = 200'000;
        const auto t0 = Clock::now();
        for (int i = 0; i < chains; ++i) nested_0200(s, kNestedDepth);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s.x == 0x1FF) std::printf("unreachable\n");  // keeps the chain's work alive
        return static_cast<double>(chains) * kNestedDepth / seconds;
    });

    std::printf("cpu65 handler transfers (dispatch loop): %.1f M transfers/s\n", dispatch_rate / 1e6);
    std::printf("cpu65 handler transfers (nested calls, for comparison): %.1f M transfers/s\n",
                nested_rate / 1e6);
    std::printf("cpu65 translated loop under run until: %.1f M cycles/s\n", translated_cycles / 1e6);
}

}  // namespace cpu65::bench
