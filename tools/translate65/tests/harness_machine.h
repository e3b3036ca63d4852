// The machine of the differential harness: a handler-table unit with a Victoria-like memory
// map (RAM, a bus side with a logging I/O device, ROM), a periodic IRQ that stays pending
// while I is set, and the run loop and first step of the handler-table contract (the shared
// maskable-IRQ run loop). Each Tag is a unit of its own, with its own globals.
//
// A unit runs either a generated translation (its table, with the glue of
// T65_HARNESS_GLUE) or the all-stub table, on which the interpreter runs everything.
//
// The IRQ ticks fall either at pseudo-random gaps or on a grid (tick n at n x clock / rate
// cycles, however late the previous one was seen). With one bank an IRQ is acknowledged by
// the next access to the bus side; with two it is acknowledged when it is entered.
//
// In NMI mode (kNmi) the interrupt points are NMIs instead, the first-generation way: taken
// whatever the I flag says, nothing pending, and the first handler of each run entered from
// the static table.
//
// With kBanks 2 the ROM window shows one of two banks of a 64 KB image (bank 0 first), chosen
// by bits 0-1 of every byte written to the bank latch, an address on the bus side: the write
// copies the bank into the window (banks 2 and 3 show 0xFF, and every PC is interpreted while
// one is selected), moves table lookups to that bank's table copy and raises the exit
// request. The node hook counts in bank 0 only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cpu65/core.h"
#include "cpu65/handler_runtime.h"
#include "cpu65/machine_block.h"
#include "cpu65/maskable_irq_run_loop.h"
#include "cpu65/rom_banks.h"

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
    double tick_clock = 0;            // with tick_rate: ticks on a grid instead, tick n (from 1) at
    double tick_rate = 0;             // n x tick_clock / tick_rate cycles; 0: no grid
    uint32_t bank_latch = 0x10000;    // two banks: the address whose writes select the bank
    uint16_t exit_request_mask = 0;   // a bus write with (address & mask) == match raises
    uint16_t exit_request_match = 1;  // the exit request (mask 0: never)
};

// What the shared run loop counts and times.
struct RunState {
    uint64_t tick_count = 0;  // ticks seen (on a grid: the number of the next tick)
    uint64_t next_tick = ~uint64_t{0};
    uint64_t node_counter = 0;
    uint64_t passage_counter = 0;  // instructions the run loop interpreted
    uint64_t instruction_counter = 0;
};

template <class Tag, bool kNmi = false, int kBanks = 1>
struct HarnessUnit {
    using Block = cpu65::MachineBlockT<kBanks>;
    using Fn = cpu65::HandlerFnT<Block>;
    using Runtime = cpu65::HandlerRuntime<HarnessUnit>;
    using Loop = cpu65::MaskableIrqRunLoop<HarnessUnit>;
    static constexpr bool kFirstHandlerFromCopy = !kNmi;
    static constexpr bool kTwoBanks = kBanks == 2;

    struct Bus {
        static bool image_side(uint16_t a) { return a <= config_.ram_last || a >= config_.rom_first; }
        int read(uint16_t a) const {
            if (image_side(a)) return block_.memory[a];
            if constexpr (!kTwoBanks) block_.irq_pending = 0;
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
            if constexpr (!kTwoBanks) block_.irq_pending = 0;
            io_latch_[a & 0xFF] = v;
            io_.push_back({'W', a, v});
            if constexpr (kTwoBanks) {
                if (a == config_.bank_latch) select_bank(v & 3);
            }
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
    static inline RunState run_{};
    static inline const Fn* tables_[kBanks]{};
    static inline Fn untranslated_ = nullptr;  // the stub entry the tables hold
    static inline Fn all_stub_[cpu65::kAddressSpace]{};
    static inline uint16_t hook_pc_ = 0;
    static inline bool hook_on_ = false;
    static inline std::vector<uint8_t> rom_banks_;  // two banks: the image, bank 0 first
    static inline uint8_t bank_ = 0;                // two banks: the bank in the window, 0-3
    static inline uint64_t bank_switches_ = 0;
    static inline std::vector<IoAccess> io_;
    static inline uint8_t io_latch_[256]{};
    static inline uint64_t io_reads_ = 0;
    static inline void (*write_hook_)(uint16_t, uint8_t) = nullptr;

    static cpu65::Cpu65Block& cpu() { return core_.cpu; }
    static Block& block() { return block_; }
    static cpu65::HandlerRunGlobals& run_globals() { return globals_; }
    static const Fn* handler_table(int bank) { return tables_[bank]; }

    // What the shared run loop asks of the unit.
    static cpu65::Cpu65Core<Bus>& core() { return core_; }
    static RunState& state() { return run_; }
    static constexpr bool kPendingClearedOnEntry = kTwoBanks;
    static bool grid() { return config_.tick_rate > 0; }
    static uint64_t tick_due(uint64_t n) {
        if (grid()) return cpu65::tick_on_grid(n, config_.tick_clock, config_.tick_rate);
        return run_.next_tick + tick_gap(n);  // the gap after the tick just seen
    }
    static bool translated_at(const RunState&, uint16_t pc) {
        if constexpr (kTwoBanks)
            return bank_ < 2 && block_.table_copy[block_.bank_offset + pc] != untranslated_;
        else
            return block_.table_copy[pc] != untranslated_;
    }
    static bool counts_node(const RunState&, uint16_t pc) { return hook_on_ && pc == hook_pc_ && bank_ == 0; }

    // Binds the unit to a generated translation (its table per bank, with its glue's stub) or,
    // given null, to the all-stub table. Must precede the unit's first run until: the copy is
    // made once.
    static void bind_table(const Fn* table, Fn untranslated, const Fn* bank1_table = nullptr) {
        if (table == nullptr) {
            std::fill(std::begin(all_stub_), std::end(all_stub_), &Runtime::cpu65_untranslated_stub);
            std::fill(std::begin(tables_), std::end(tables_), all_stub_);
            untranslated_ = &Runtime::cpu65_untranslated_stub;
        } else {
            tables_[0] = table;
            if constexpr (kTwoBanks) tables_[1] = bank1_table;
            untranslated_ = untranslated;
        }
    }

    // Two banks: puts bank (0-3) into the window, as a write to the bank latch does.
    static void select_bank(int bank) {
        static_assert(kTwoBanks, "one ROM bank only");
        if (cpu65::select_rom_bank(block_, cpu65::RomBanks{rom_banks_.data(), 0x8000, 0x8000}, bank_, bank))
            ++bank_switches_;
    }

    static uint64_t tick_gap(uint64_t n) {
        uint64_t h = (n + 1) * 0x9E3779B97F4A7C15ull ^ config_.tick_seed;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return config_.tick_base + (config_.tick_jitter ? h % (config_.tick_jitter + 1) : 0);
    }

    // Memory from the image, registers as given (or from the reset vector), devices cleared.
    // One bank: the image is the address space from 0x0000. Two banks: it is the two 32 KB
    // banks, bank 0 first; RAM starts cleared and bank 0 is in the window.
    static void power_on(const std::vector<uint8_t>& image, const MachineConfig& config, int start_pc = -1) {
        config_ = config;
        if constexpr (kTwoBanks) {
            rom_banks_ = image;
            rom_banks_.resize(0x10000, 0xFF);
            std::fill(std::begin(block_.memory), std::end(block_.memory), 0);
            std::copy(rom_banks_.begin(), rom_banks_.begin() + 0x8000, block_.memory + 0x8000);
            bank_ = 0;
            bank_switches_ = 0;
        } else {
            std::copy(image.begin(), image.begin() + std::min<size_t>(image.size(), 0x10000), block_.memory);
        }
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
        run_ = RunState{};
        if (grid()) {
            run_.tick_count = 1;
            run_.next_tick = tick_due(1);
        } else if (config.tick_base != 0) {
            run_.next_tick = 8 + tick_gap(0);
        }
        io_.clear();
        std::fill(std::begin(io_latch_), std::end(io_latch_), 0);
        io_reads_ = 0;
    }

    static int run_loop() {
        if constexpr (kNmi)
            return nmi_run_loop();
        else
            return Loop::run_loop();
    }

    // Each NMI falls at the previous one's due cycle plus the next gap, however late it was
    // taken; translated code runs up to min(target, next NMI).
    static int nmi_run_loop() {
        cpu65::Cpu65Block& c = core_.cpu;
        for (;;) {
            if (c.cycles >= globals_.target) return 0;
            if (c.cycles >= run_.next_tick) {
                ++run_.tick_count;
                run_.next_tick += tick_gap(run_.tick_count);
                core_.cpu65_nmi();
            }
            globals_.deadline = std::min(globals_.target, run_.next_tick);
            if (c.cycles >= globals_.deadline) continue;
            if (tables_[0][c.PC] != untranslated_) return 1;
            ++run_.passage_counter;
            if (counts_node(run_, c.PC)) ++run_.node_counter;
            core_.cpu65_interpret();
        }
    }

    static int first_step() {
        if constexpr (kNmi) {
            if (counts_node(run_, core_.cpu.PC)) ++run_.node_counter;
            core_.cpu65_interpret();
            return run_loop();
        } else {
            return Loop::interp_first();
        }
    }

    static void run_until(uint64_t target) { Runtime::cpu65_run_until(target); }
    static uint64_t cycles() { return core_.cpu.cycles; }
    static uint16_t pc() { return core_.cpu.PC; }
};

}  // namespace translate65::harness

// The glue a generated translation needs, bound to harness unit Unit, in the translation's
// namespace: the two stubs, the bus and the node counter.
#define T65_HARNESS_GLUE(ns, prefix, Unit)                                                                 \
    namespace ns {                                                                                         \
    cpu65::HandlerTransfer<Unit::Block> prefix##_untranslated_stub(cpu65::HandlerStateT<Unit::Block>& s) { \
        return Unit::Runtime::cpu65_untranslated_stub(s);                                                  \
    }                                                                                                      \
    cpu65::HandlerTransfer<Unit::Block> prefix##_exit_stub(cpu65::HandlerStateT<Unit::Block>& s) {         \
        return Unit::Runtime::cpu65_exit_stub(s);                                                          \
    }                                                                                                      \
    int prefix##_bus_read(uint16_t address) { return Unit::core_.bus.read(address); }                      \
    void prefix##_bus_write(uint16_t address, uint8_t value) { Unit::core_.bus.write(address, value); }    \
    uint64_t& prefix##_node_counter = Unit::run_.node_counter;                                             \
    }
