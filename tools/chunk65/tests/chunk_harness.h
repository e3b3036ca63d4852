// The machine of the chunk translator's proofs: a chunk run-time unit with a configurable
// memory map (RAM, a bus side with a logging I/O device, ROM), the tick rule and hook of the
// translation's description, and either a generated chunk translation or the empty one, on
// which the interpreter loop runs everything. Each Tag is a unit of its own.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "cpu65/core.h"
#include "tools/chunk65/chunk_runtime.h"

namespace chunk65::harness {

struct IoAccess {
    char kind;  // 'R' or 'W'
    uint16_t address;
    uint8_t value;
    bool operator==(const IoAccess&) const = default;
};

struct ChunkConfig {
    uint32_t ram_last = 0x0FFF;   // RAM is 0x0000-ram_last
    uint32_t rom_first = 0x2000;  // ROM is rom_first-0xFFFF (0x10000: none)
    bool tick = false;
    TickRule tick_rule{1, 1, 1};
    int hook_pc = -1;
};

template <class Tag>
struct ChunkUnit {
    struct Bus {
        int read(uint16_t a) const {
            if (a <= config_.ram_last || a >= config_.rom_first) return memory_[a];
            const uint8_t v = static_cast<uint8_t>(io_latch_[a & 0xFF] + 17 * io_reads_++);
            io_.push_back({'R', a, v});
            return v;
        }
        void write(uint16_t a, uint8_t v) const {
            if (a <= config_.ram_last) {
                memory_[a] = v;
                return;
            }
            if (a >= config_.rom_first) return;
            io_latch_[a & 0xFF] = v;
            io_.push_back({'W', a, v});
        }
    };

    static inline uint8_t memory_[0x10000]{};
    static inline cpu65::Cpu65Core<Bus> core_{};
    static inline ChunkConfig config_{};
    static inline uint64_t irq_tick_ = 0, nodes_ = 0, passages_ = 0, instructions_ = 0;
    static inline std::vector<IoAccess> io_;
    static inline uint8_t io_latch_[256]{};
    static inline uint64_t io_reads_ = 0;
    static inline const ChunkTranslation* translation_ = nullptr;

    static const ChunkTranslation& empty() {
        static const std::array<uint16_t, 0x10000> blocks = [] {
            std::array<uint16_t, 0x10000> t{};
            t.fill(kNoBlock);
            return t;
        }();
        static const std::array<uint8_t, 0x10000> chunks = [] {
            std::array<uint8_t, 0x10000> t{};
            t.fill(kNoChunk);
            return t;
        }();
        static const ChunkTranslation t{blocks.data(), chunks.data(), nullptr, 0};
        return t;
    }

    // Binds the unit to a translation (null: the empty one).
    static void bind(const ChunkTranslation* translation) {
        translation_ = translation ? translation : &empty();
    }

    // Memory from the image, registers from the reset vector (or PC start_pc, S 0xFF),
    // cycles 8, tick 0, devices and counters cleared.
    static void power_on(const std::vector<uint8_t>& image, const ChunkConfig& config, int start_pc = -1) {
        config_ = config;
        std::copy(image.begin(), image.begin() + static_cast<long>(std::min<size_t>(image.size(), 0x10000)),
                  memory_);
        core_.cpu = cpu65::Cpu65Block{};
        core_.cpu65_reset();
        if (start_pc >= 0) {
            core_.cpu.PC = static_cast<uint16_t>(start_pc);
            core_.cpu.S = 0xFF;
        }
        core_.cpu.cycles = 8;
        irq_tick_ = nodes_ = passages_ = instructions_ = 0;
        io_.clear();
        std::fill(std::begin(io_latch_), std::end(io_latch_), 0);
        io_reads_ = 0;
    }

    static int interpreter_loop(uint64_t limit) {
        const LoopCounters counters{&irq_tick_, &nodes_, &passages_, &instructions_};
        return chunk65::interpreter_loop(core_, counters, config_.tick ? &config_.tick_rule : nullptr,
                                         config_.hook_pc, translation_->block_index, limit,
                                         [] { core_.cpu65_irq(); });
    }

    static void run_until(uint64_t target) {
        chunk65::run_until(*translation_, core_.cpu, target, interpreter_loop);
    }

    static uint64_t cycles() { return core_.cpu.cycles; }
    static uint16_t pc() { return core_.cpu.PC; }
};

}  // namespace chunk65::harness

// The glue a generated chunk translation needs, bound to harness unit Unit, in the
// translation's namespace.
#define CHUNK65_HARNESS_GLUE(ns, prefix, Unit)                                                            \
    namespace ns {                                                                                        \
    const chunk65::ChunkMachine prefix##_chunk_machine{&Unit::core_.cpu, Unit::memory_, &Unit::irq_tick_, \
                                                       &Unit::nodes_};                                    \
    int prefix##_bus_read(uint16_t address) { return Unit::core_.bus.read(address); }                     \
    void prefix##_bus_write(uint16_t address, uint8_t value) { Unit::core_.bus.write(address, value); }   \
    int prefix##_interpreter_loop(uint64_t limit) { return Unit::interpreter_loop(limit); }               \
    }
