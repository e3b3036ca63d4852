// The machine of the differential harness: a handler-table unit with a Victoria-like memory
// map (RAM, a bus side with a logging I/O device, ROM), a periodic IRQ at pseudo-random
// points that stays pending until the bus side is touched, and a run loop and first step
// of the handler-table contract. Each Tag is a unit of its own, with its own globals.
//
// A unit runs either a generated translation (its table, with the glue of
// T65_HARNESS_GLUE) or the all-stub table, on which the interpreter runs everything.
//
// In NMI mode (kNmi) the interrupt points are NMIs instead, the first-generation way: taken
// whatever the I flag says, nothing pending, and the first handler of each run entered from
// the static table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cpu65/core.h"
#include "cpu65/handler_runtime.h"
#include "cpu65/machine_block.h"

namespace translate65::harness {

struct IoAccess {
    char kind;  // 'R' or 'W'
    uint16_t address;
    uint8_t value;
    bool operator==(const IoAccess&) const = default;
};

// The memory map and the devices of a harness run.
struct MachineConfig {
    uint32_t ram_last = 0x0FFF;   // RAM is 0x0000-ram_last
    uint32_t rom_first = 0x8000;  // ROM is rom_first-0xFFFF (0x10000: none)
    uint64_t tick_base = 0;       // IRQ ticks every tick_base + (0..tick_jitter) cycles; 0: none
    uint64_t tick_jitter = 0;
    uint64_t tick_seed = 1;
    uint16_t exit_request_mask = 0;   // a bus write with (address & mask) == match raises
    uint16_t exit_request_match = 1;  // the exit request (mask 0: never)
};

template <class Tag, bool kNmi = false>
struct HarnessUnit {
    using Block = cpu65::MachineBlock;
    using Runtime = cpu65::HandlerRuntime<HarnessUnit>;
    static constexpr bool kFirstHandlerFromCopy = !kNmi;

    struct Bus {
        static bool image_side(uint16_t a) { return a <= config_.ram_last || a >= config_.rom_first; }
        int read(uint16_t a) const {
            if (image_side(a)) return block_.memory[a];
            block_.irq_pending = 0;
            const uint8_t v = static_cast<uint8_t>(io_latch_[a & 0xFF] + 17 * io_reads_++);
            io_.push_back({'R', a, v});
            return v;
        }
        void write(uint16_t a, uint8_t v) const {
            if (a <= config_.ram_last) {
                block_.memory[a] = v;
                return;
            }
            if (a >= config_.rom_first) return;  // ROM: nothing changes
            block_.irq_pending = 0;
            io_latch_[a & 0xFF] = v;
            io_.push_back({'W', a, v});
            if (config_.exit_request_mask != 0 &&
                (a & config_.exit_request_mask) == config_.exit_request_match)
                block_.exit_request = 1;
            if (write_hook_) write_hook_(a, v);
        }
    };

    static inline Block block_{};
    static inline cpu65::Cpu65Core<Bus> core_{};
    static inline cpu65::HandlerRunGlobals globals_{};
    static inline MachineConfig config_{};
    static inline const cpu65::HandlerFn* table_ = nullptr;
    static inline cpu65::HandlerFn untranslated_ = nullptr;  // the stub entry the table holds
    static inline cpu65::HandlerFn all_stub_[cpu65::kAddressSpace]{};
    static inline uint16_t hook_pc_ = 0;
    static inline bool hook_on_ = false;
    static inline uint64_t nodes_ = 0;
    static inline uint64_t interpreted_ = 0;
    static inline uint64_t tick_count_ = 0;
    static inline uint64_t next_tick_ = ~uint64_t{0};
    static inline std::vector<IoAccess> io_;
    static inline uint8_t io_latch_[256]{};
    static inline uint64_t io_reads_ = 0;
    static inline void (*write_hook_)(uint16_t, uint8_t) = nullptr;

    static cpu65::Cpu65Block& cpu() { return core_.cpu; }
    static Block& block() { return block_; }
    static cpu65::HandlerRunGlobals& run_globals() { return globals_; }
    static const cpu65::HandlerFn* handler_table(int) { return table_; }

    // Binds the unit to a generated table (with its glue's stub) or, given null, to the
    // all-stub table. Must precede the unit's first run until: the copy is made once.
    static void bind_table(const cpu65::HandlerFn* table, cpu65::HandlerFn untranslated) {
        if (table == nullptr) {
            std::fill(std::begin(all_stub_), std::end(all_stub_), &Runtime::cpu65_untranslated_stub);
            table_ = all_stub_;
            untranslated_ = &Runtime::cpu65_untranslated_stub;
        } else {
            table_ = table;
            untranslated_ = untranslated;
        }
    }

    static uint64_t tick_gap(uint64_t n) {
        uint64_t h = (n + 1) * 0x9E3779B97F4A7C15ull ^ config_.tick_seed;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return config_.tick_base + (config_.tick_jitter ? h % (config_.tick_jitter + 1) : 0);
    }

    // Memory from the image, registers as given (or from the reset vector), devices cleared.
    static void power_on(const std::vector<uint8_t>& image, const MachineConfig& config, int start_pc = -1) {
        config_ = config;
        std::copy(image.begin(), image.begin() + std::min<size_t>(image.size(), 0x10000), block_.memory);
        block_.v_slot = block_.flag_slot = block_.exit_pc = block_.bank_offset = 0;
        block_.irq_pending = block_.exit_request = 0;
        core_.cpu = cpu65::Cpu65Block{};
        core_.cpu.P = 0x34;
        core_.cpu65_reset();
        if (start_pc >= 0) {
            core_.cpu.PC = static_cast<uint16_t>(start_pc);
            core_.cpu.S = 0xFF;
        }
        core_.cpu.cycles = 8;
        nodes_ = interpreted_ = 0;
        tick_count_ = 0;
        next_tick_ = config.tick_base != 0 ? 8 + tick_gap(0) : ~uint64_t{0};
        io_.clear();
        std::fill(std::begin(io_latch_), std::end(io_latch_), 0);
        io_reads_ = 0;
    }

    static int run_loop() {
        if constexpr (kNmi) return nmi_run_loop();
        cpu65::Cpu65Block& c = core_.cpu;
        if (c.cycles >= globals_.target) return 0;
        for (;;) {
            bool test = block_.irq_pending != 0;
            if (c.cycles >= next_tick_) {
                block_.irq_pending = 1;
                ++tick_count_;
                next_tick_ += tick_gap(tick_count_);
                test = true;
            }
            if (test && (c.P & cpu65::kFlagI) == 0) {
                core_.cpu65_irq();
            } else {
                globals_.deadline = std::min(globals_.target, next_tick_);
                block_.exit_request = 0;
                if (block_.table_copy[c.PC] != untranslated_) return 1;
                ++interpreted_;
                if (hook_on_ && c.PC == hook_pc_) ++nodes_;
                core_.cpu65_interpret();
            }
            if (c.cycles >= globals_.target) return 0;
        }
    }

    // Each NMI falls at the previous one's due cycle plus the next gap, however late it was
    // taken; translated code runs up to min(target, next NMI).
    static int nmi_run_loop() {
        cpu65::Cpu65Block& c = core_.cpu;
        for (;;) {
            if (c.cycles >= globals_.target) return 0;
            if (c.cycles >= next_tick_) {
                ++tick_count_;
                next_tick_ += tick_gap(tick_count_);
                core_.cpu65_nmi();
            }
            globals_.deadline = std::min(globals_.target, next_tick_);
            if (c.cycles >= globals_.deadline) continue;
            if (table_[c.PC] != untranslated_) return 1;
            ++interpreted_;
            if (hook_on_ && c.PC == hook_pc_) ++nodes_;
            core_.cpu65_interpret();
        }
    }

    static int first_step() {
        if (hook_on_ && core_.cpu.PC == hook_pc_) ++nodes_;
        core_.cpu65_interpret();
        return run_loop();
    }

    static void run_until(uint64_t target) { Runtime::cpu65_run_until(target); }
    static uint64_t cycles() { return core_.cpu.cycles; }
    static uint16_t pc() { return core_.cpu.PC; }
};

}  // namespace translate65::harness

// The glue a generated translation needs, bound to harness unit Unit, in the translation's
// namespace: the two stubs, the bus and the node counter.
#define T65_HARNESS_GLUE(ns, prefix, Unit)                                                                   \
    namespace ns {                                                                                           \
    cpu65::Transfer prefix##_untranslated_stub(cpu65::HandlerState& s) {                                     \
        return Unit::Runtime::cpu65_untranslated_stub(s);                                                    \
    }                                                                                                        \
    cpu65::Transfer prefix##_exit_stub(cpu65::HandlerState& s) { return Unit::Runtime::cpu65_exit_stub(s); } \
    int prefix##_bus_read(uint16_t address) { return Unit::core_.bus.read(address); }                        \
    void prefix##_bus_write(uint16_t address, uint8_t value) { Unit::core_.bus.write(address, value); }      \
    uint64_t& prefix##_node_counter = Unit::nodes_;                                                          \
    }
