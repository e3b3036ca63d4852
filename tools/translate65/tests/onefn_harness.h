// The machine of the one-function scheme's proofs: a unit with a configurable memory map
// (RAM with an optional mirror, a bus side with a logging I/O device, ROM), the IRQ-window
// rule and a hook PC, run either by a generated one-function translation or by the
// fallback-only frame over the same binding. Each Tag is a unit of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu65/core.h"
#include "tools/translate65/onefn_frame.h"

namespace translate65::onefn_harness {

struct IoAccess {
    char kind;  // 'R' or 'W'
    uint16_t address;
    uint8_t value;
    uint64_t stamp;  // the cycle count the bus saw
    bool operator==(const IoAccess&) const = default;
};

struct OnefnConfig {
    uint32_t ram_last = 0x3FFF;  // RAM is 0x0000-ram_last, at address & ram_mask
    uint16_t ram_mask = 0x1FFF;
    uint32_t rom_first = 0x8000;  // ROM is rom_first-0xFFFF (0x10000: none); the bus between
    ::onefn::WindowRule windows{100000, 12, 11, 926};
    int hook_pc = -1;
};

template <class Tag>
struct OnefnUnit {
    struct Bus {
        int read(uint16_t a) const {
            if (a <= config_.ram_last) return memory_[a & config_.ram_mask];
            if (a >= config_.rom_first) return memory_[a];
            const uint8_t v = static_cast<uint8_t>(io_latch_[a & 0xFF] + 17 * io_reads_++);
            io_.push_back({'R', a, v, core_.cpu.cycles});
            return v;
        }
        void write(uint16_t a, uint8_t v) const {
            if (a <= config_.ram_last) {
                memory_[a & config_.ram_mask] = v;
                return;
            }
            if (a >= config_.rom_first) return;
            io_latch_[a & 0xFF] = v;
            io_.push_back({'W', a, v, core_.cpu.cycles});
        }
    };

    static inline uint8_t memory_[0x10000]{};
    static inline cpu65::Cpu65Core<Bus> core_{};
    static inline OnefnConfig config_{};
    static inline uint64_t window_ = 0, nodes_ = 0, passages_ = 0, instructions_ = 0;
    static inline std::vector<IoAccess> io_;
    static inline uint8_t io_latch_[256]{};
    static inline uint64_t io_reads_ = 0;
    static inline int (*run_)(uint64_t) = nullptr;

    static void step() {
        if (core_.cpu.PC == config_.hook_pc) ++nodes_;
        core_.cpu65_interpret();
    }

    // The one-function binding over this unit.
    struct Binding {
        static cpu65::Cpu65Block& cpu() { return core_.cpu; }
        static uint8_t* memory() { return memory_; }
        static uint64_t& passages() { return passages_; }
        static int bus_read(uint16_t a) { return core_.bus.read(a); }
        static void bus_write(uint16_t a, uint8_t v) { core_.bus.write(a, v); }
        static uint64_t limit(uint64_t target) {
            return ::onefn::window_limit(config_.windows, window_, target);
        }
        static void fallback_turn() {
            ::onefn::window_fallback_turn(
                config_.windows, window_, core_.cpu,
                [] {
                    step();
                    ++instructions_;
                },
                [] { core_.cpu65_irq(); });
        }
        static ::onefn::ExitAction exit_action(uint64_t cycles, bool i_set, uint64_t target,
                                               uint64_t& limit) {
            return ::onefn::window_exit_action(config_.windows, window_, cycles, i_set, target, limit);
        }
        static void single_step() { step(); }
        static void node() { ++nodes_; }
    };

    // Memory from the image, registers from the reset vector (or PC start_pc, S 0xFF),
    // cycles 8, window 1, devices and counters cleared; run by `run`.
    static void power_on(const std::vector<uint8_t>& image, const OnefnConfig& config, int (*run)(uint64_t),
                         int start_pc = -1) {
        config_ = config;
        run_ = run;
        std::fill(std::begin(memory_), std::end(memory_), 0);
        std::copy(image.begin(), image.begin() + static_cast<long>(std::min<size_t>(image.size(), 0x10000)),
                  memory_);
        core_.cpu = cpu65::Cpu65Block{};
        core_.cpu65_reset();
        if (start_pc >= 0) {
            core_.cpu.PC = static_cast<uint16_t>(start_pc);
            core_.cpu.S = 0xFF;
        }
        core_.cpu.cycles = 8;
        window_ = 1;
        nodes_ = passages_ = instructions_ = 0;
        io_.clear();
        std::fill(std::begin(io_latch_), std::end(io_latch_), 0);
        io_reads_ = 0;
    }

    static void run_until(uint64_t target) { run_(target); }
    static uint64_t cycles() { return core_.cpu.cycles; }
    static uint16_t pc() { return core_.cpu.PC; }
};

// The fallback-only run of a unit: the frame without a translation.
template <class Unit>
int fallback_run(uint64_t target) {
    using OnefnBinding = typename Unit::Binding;
#define ONEFN_BINDING OnefnBinding
#include "tools/translate65/onefn_frame.inc"
#undef ONEFN_BINDING
}

// First difference between two units, or "" when they agree: registers, cycles, nodes,
// window, the I/O accesses with their stamps, the memory.
template <class T, class I>
std::string difference() {
    const cpu65::Cpu65Block& t = T::core_.cpu;
    const cpu65::Cpu65Block& i = I::core_.cpu;
    auto reg = [](const char* name, uint64_t tv, uint64_t iv) {
        return std::string(name) + " translated " + std::to_string(tv) + " fallback " + std::to_string(iv);
    };
    if (t.cycles != i.cycles) return reg("cycles", t.cycles, i.cycles);
    if (t.PC != i.PC) return reg("PC", t.PC, i.PC);
    if (t.A != i.A) return reg("A", t.A, i.A);
    if (t.X != i.X) return reg("X", t.X, i.X);
    if (t.Y != i.Y) return reg("Y", t.Y, i.Y);
    if (t.S != i.S) return reg("S", t.S, i.S);
    if (t.P != i.P) return reg("P", t.P, i.P);
    if (T::nodes_ != I::nodes_) return reg("nodes", T::nodes_, I::nodes_);
    if (T::window_ != I::window_) return reg("window", T::window_, I::window_);
    if (T::io_ != I::io_) {
        const size_t n = std::min(T::io_.size(), I::io_.size());
        size_t k = 0;
        while (k < n && T::io_[k] == I::io_[k]) ++k;
        std::string what = "I/O access " + std::to_string(k) + " differs";
        if (k < n)
            what += " (stamp translated " + std::to_string(T::io_[k].stamp) + " fallback " +
                    std::to_string(I::io_[k].stamp) + ")";
        return what;
    }
    if (std::memcmp(T::memory_, I::memory_, 0x10000) != 0) {
        for (uint32_t a = 0; a < 0x10000; ++a)
            if (T::memory_[a] != I::memory_[a])
                return "memory at " + std::to_string(a) + ": translated " + std::to_string(T::memory_[a]) +
                       " fallback " + std::to_string(I::memory_[a]);
    }
    return "";
}

}  // namespace translate65::onefn_harness
