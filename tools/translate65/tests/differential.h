// The differential harness: one image run twice, interpreted (every table entry the
// untranslated-PC stub) and translated, compared at every return of run until with random
// slice lengths: memory, registers, flags, cycle count, the sequence of I/O accesses, the
// node count and the interrupt state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tools/translate65/tests/harness_machine.h"

namespace translate65::harness {

struct DifferentialRun {
    uint64_t slices = 0;
    uint64_t cycles = 0;
    uint64_t translated_interpreted = 0;  // instructions the translated unit left to the run loop
    uint64_t nodes = 0;
    uint64_t io_accesses = 0;
    uint64_t ticks = 0;
    uint64_t bank_switches = 0;
    bool stopped_at = false;  // reached the stop PC
    bool equal = true;
};

struct DifferentialPlan {
    uint64_t seed = 1;
    uint64_t max_cycles = 1'000'000;
    uint64_t max_slice = 5000;  // slice lengths are 1..max_slice (some much shorter)
    int start_pc = -1;          // -1: from the reset vector
    int stop_pc = -1;           // stop once the interpreted run returns with PC here
};

// First difference between the two units, or "" when they agree.
template <class T, class I>
std::string difference() {
    const cpu65::Cpu65Block& t = T::core_.cpu;
    const cpu65::Cpu65Block& i = I::core_.cpu;
    auto reg = [](const char* name, unsigned tv, unsigned iv) {
        return std::string(name) + " translated " + std::to_string(tv) + " interpreted " + std::to_string(iv);
    };
    if (t.cycles != i.cycles)
        return reg("cycles", static_cast<unsigned>(t.cycles), static_cast<unsigned>(i.cycles));
    if (t.PC != i.PC) return reg("PC", t.PC, i.PC);
    if (t.A != i.A) return reg("A", t.A, i.A);
    if (t.X != i.X) return reg("X", t.X, i.X);
    if (t.Y != i.Y) return reg("Y", t.Y, i.Y);
    if (t.S != i.S) return reg("S", t.S, i.S);
    if ((t.P | 0x30) != (i.P | 0x30)) return reg("P", t.P, i.P);
    if (T::run_.node_counter != I::run_.node_counter)
        return reg("nodes", static_cast<unsigned>(T::run_.node_counter),
                   static_cast<unsigned>(I::run_.node_counter));
    if (T::block_.irq_pending != I::block_.irq_pending) return "IRQ pending differs";
    if (T::run_.tick_count != I::run_.tick_count) return "tick count differs";
    if (T::bank_ != I::bank_) return reg("bank", T::bank_, I::bank_);
    if (T::bank_switches_ != I::bank_switches_)
        return reg("bank switches", static_cast<unsigned>(T::bank_switches_),
                   static_cast<unsigned>(I::bank_switches_));
    if (T::io_ != I::io_) {
        const size_t n = std::min(T::io_.size(), I::io_.size());
        size_t k = 0;
        while (k < n && T::io_[k] == I::io_[k]) ++k;
        return "I/O access " + std::to_string(k) + " differs (" + std::to_string(T::io_.size()) +
               " translated, " + std::to_string(I::io_.size()) + " interpreted)";
    }
    if (std::memcmp(T::block_.memory, I::block_.memory, 0x10000) != 0) {
        for (uint32_t a = 0; a < 0x10000; ++a)
            if (T::block_.memory[a] != I::block_.memory[a])
                return "memory at " + std::to_string(a) + ": translated " +
                       std::to_string(T::block_.memory[a]) + " interpreted " +
                       std::to_string(I::block_.memory[a]);
    }
    return "";
}

// The slice loop, for any two units that provide static run_until(target), cycles() and
// pc(): both run to the same targets of random lengths (mostly medium, some of a few
// cycles, some long), and `difference` ("" when they agree) is asked after every slice.
template <class T, class I, class Difference>
DifferentialRun run_slices(const DifferentialPlan& plan, Difference difference) {
    DifferentialRun run;
    std::mt19937_64 rng(plan.seed);
    uint64_t target = T::cycles();
    while (I::cycles() < plan.max_cycles) {
        const uint64_t pick = rng() % 8;
        const uint64_t len = pick == 0   ? 1 + rng() % 8
                             : pick == 7 ? 1 + rng() % (plan.max_slice * 8)
                                         : 1 + rng() % plan.max_slice;
        target += len;
        I::run_until(target);
        T::run_until(target);
        ++run.slices;
        const std::string diff = difference();
        if (!diff.empty()) {
            ADD_FAILURE() << "slice " << run.slices << " (target " << target << "): " << diff;
            run.equal = false;
            break;
        }
        target = I::cycles();
        if (plan.stop_pc >= 0 && I::pc() == plan.stop_pc) {
            run.stopped_at = true;
            break;
        }
    }
    run.cycles = I::cycles();
    return run;
}

// T is bound to the generated table, I to the all-stub table; both powered on alike.
template <class T, class I>
DifferentialRun run_differential(const std::vector<uint8_t>& image, const MachineConfig& config,
                                 const DifferentialPlan& plan) {
    T::power_on(image, config, plan.start_pc);
    I::power_on(image, config, plan.start_pc);
    DifferentialRun run = run_slices<T, I>(plan, [] { return difference<T, I>(); });
    run.translated_interpreted = T::run_.passage_counter;
    run.nodes = I::run_.node_counter;
    run.io_accesses = I::io_.size();
    run.ticks = I::run_.tick_count;
    run.bank_switches = I::bank_switches_;
    return run;
}

}  // namespace translate65::harness
