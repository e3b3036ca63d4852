// The chunk translator's differential check: two harness units, one on a generated chunk
// translation and one on the empty translation, compared after every slice of the shared
// slice loop: registers (P included), cycles, PC, nodes, tick number, the I/O accesses and
// the whole memory.
#pragma once

#include <cstring>
#include <string>

#include "tools/chunk65/tests/chunk_harness.h"
#include "tools/translate65/tests/differential.h"

namespace chunk65::harness {

template <class T, class I>
std::string difference() {
    const cpu65::Cpu65Block& t = T::core_.cpu;
    const cpu65::Cpu65Block& i = I::core_.cpu;
    auto reg = [](const char* name, uint64_t tv, uint64_t iv) {
        return std::string(name) + " translated " + std::to_string(tv) + " interpreted " + std::to_string(iv);
    };
    if (t.cycles != i.cycles) return reg("cycles", t.cycles, i.cycles);
    if (t.PC != i.PC) return reg("PC", t.PC, i.PC);
    if (t.A != i.A) return reg("A", t.A, i.A);
    if (t.X != i.X) return reg("X", t.X, i.X);
    if (t.Y != i.Y) return reg("Y", t.Y, i.Y);
    if (t.S != i.S) return reg("S", t.S, i.S);
    if (t.P != i.P) return reg("P", t.P, i.P);
    if (T::nodes_ != I::nodes_) return reg("nodes", T::nodes_, I::nodes_);
    if (T::irq_tick_ != I::irq_tick_) return reg("irq_tick", T::irq_tick_, I::irq_tick_);
    if (T::io_ != I::io_)
        return "I/O accesses differ (" + std::to_string(T::io_.size()) + " translated, " +
               std::to_string(I::io_.size()) + " interpreted)";
    if (std::memcmp(T::memory_, I::memory_, 0x10000) != 0) {
        for (uint32_t a = 0; a < 0x10000; ++a)
            if (T::memory_[a] != I::memory_[a])
                return "memory at " + std::to_string(a) + ": translated " + std::to_string(T::memory_[a]) +
                       " interpreted " + std::to_string(I::memory_[a]);
    }
    return "";
}

// Powers both units on alike and runs the slice loop.
template <class T, class I>
translate65::harness::DifferentialRun run_chunk_differential(
    const std::vector<uint8_t>& image, const ChunkConfig& config,
    const translate65::harness::DifferentialPlan& plan) {
    T::power_on(image, config, plan.start_pc);
    I::power_on(image, config, plan.start_pc);
    translate65::harness::DifferentialRun run =
        translate65::harness::run_slices<T, I>(plan, [] { return difference<T, I>(); });
    run.translated_interpreted = T::instructions_;
    run.nodes = I::nodes_;
    run.io_accesses = I::io_.size();
    run.ticks = I::irq_tick_;
    return run;
}

}  // namespace chunk65::harness
