// A handler-table test machine: flat 64 KB in its MachineBlock, a bus that logs every
// write at 0x0400 and above as the "I/O" a device would see, a periodic NMI, and a run
// loop and first step following the handler-table run-loop contract. Each Tag gives a
// separate unit with its own globals, so every test can have a first run until of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cpu65/core.h"
#include "cpu65/handler_runtime.h"
#include "cpu65/machine_block.h"

namespace cpu65::test {

struct IoWrite {
    uint16_t address;
    uint8_t value;
    uint64_t cycles_before;  // cycle count at the start of the writing instruction
    bool operator==(const IoWrite&) const = default;
};

template <class Tag>
struct TestUnit {
    using Block = MachineBlock;
    using Runtime = HandlerRuntime<TestUnit>;
    static constexpr bool kFirstHandlerFromCopy = false;

    struct Bus {
        int read(uint16_t address) const { return block_.memory[address]; }
        void write(uint16_t address, uint8_t value) const {
            if (address >= 0x0400) io_writes_.push_back({address, value, core_.cpu.cycles});
            block_.memory[address] = value;
        }
    };

    static inline Block block_{};
    static inline Cpu65Core<Bus> core_{};
    static inline HandlerRunGlobals globals_{};
    static inline HandlerFn table_[kAddressSpace]{};

    // Run-loop state: periodic NMI, hook PC and counters.
    static inline uint64_t nmi_period_ = 0;  // 0: no NMI
    static inline uint64_t next_nmi_ = 0;
    static inline uint16_t hook_pc_ = 0xFFFF;
    static inline uint64_t nodes_ = 0;
    static inline uint64_t interpreted_ = 0;
    static inline uint64_t run_loop_calls_ = 0;
    static inline uint64_t first_step_calls_ = 0;
    static inline std::vector<IoWrite> io_writes_;
    static inline void (*frame_probe_)(void* frame) = nullptr;  // called by a looping handler

    static Cpu65Block& cpu() { return core_.cpu; }
    static Block& block() { return block_; }
    static HandlerRunGlobals& run_globals() { return globals_; }
    static const HandlerFn* handler_table(int) { return table_; }

    // Every entry the untranslated-PC stub; then the test installs its handlers.
    static void clear_table() {
        std::fill(std::begin(table_), std::end(table_), &Runtime::cpu65_untranslated_stub);
    }

    static void power_on(const std::vector<uint8_t>& image, uint64_t nmi_period) {
        std::copy(image.begin(), image.end(), block_.memory);
        core_.cpu = Cpu65Block{};
        core_.cpu65_reset();
        core_.cpu.cycles = 8;
        nmi_period_ = nmi_period;
        next_nmi_ = nmi_period;
    }

    static int run_loop() {
        ++run_loop_calls_;
        Cpu65Block& c = core_.cpu;
        if (c.cycles >= globals_.target) return 0;
        for (;;) {
            if (nmi_period_ != 0 && c.cycles >= next_nmi_) {
                next_nmi_ += nmi_period_;
                core_.cpu65_nmi();
            } else {
                globals_.deadline = nmi_period_ != 0 ? std::min(globals_.target, next_nmi_) : globals_.target;
                if (table_[c.PC] != &Runtime::cpu65_untranslated_stub) return 1;
                ++interpreted_;
                if (c.PC == hook_pc_) ++nodes_;
                core_.cpu65_interpret();
            }
            if (c.cycles >= globals_.target) return 0;
        }
    }

    static int first_step() {
        ++first_step_calls_;
        if (core_.cpu.PC == hook_pc_) ++nodes_;
        core_.cpu65_interpret();
        return run_loop();
    }
};

}  // namespace cpu65::test
