// A small machine for the core's own tests: 64 KB of RAM (addresses taken modulo 64 KB) and
// an interrupt acknowledge that records what it was asked and answers a chosen code.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu68k/core.h"

namespace cpu68k::testing {

class TestMachine {
  public:
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
    M68kCore core;
    uint32_t ack_answer = kAutovector;
    uint32_t ack_wait = 0;  // cycles the acknowledge charges, as a machine's E-clock wait
    std::vector<uint32_t> ack_levels;
    std::vector<int32_t> ack_cycles;  // cycles_remaining seen by each acknowledge

    TestMachine() {
        M68kBus b;
        b.context = this;
        b.read8 = [](void* c, uint32_t a) -> uint32_t { return self(c).ram[a & 0xFFFF]; };
        b.read16 = [](void* c, uint32_t a) { return self(c).word(a); };
        b.read32 = [](void* c, uint32_t a) { return (self(c).word(a) << 16) | self(c).word(a + 2); };
        b.write8 = [](void* c, uint32_t a, uint32_t v) { self(c).ram[a & 0xFFFF] = static_cast<uint8_t>(v); };
        b.write16 = [](void* c, uint32_t a, uint32_t v) { self(c).set_word(a, v); };
        b.write32 = [](void* c, uint32_t a, uint32_t v) {
            self(c).set_word(a, v >> 16);
            self(c).set_word(a + 2, v);
        };
        b.int_ack = [](void* c, uint32_t level) {
            TestMachine& m = self(c);
            m.ack_levels.push_back(level);
            m.ack_cycles.push_back(m.core.cycles_remaining);
            m.core.cycles_remaining -= static_cast<int32_t>(m.ack_wait);
            m.core.set_irq_level(0);
            return m.ack_answer;
        };
        core.set_bus(b);
        core.select_cpu_type(kCpuType68000);
    }

    uint32_t word(uint32_t a) const { return (ram[a & 0xFFFF] << 8) | ram[(a + 1) & 0xFFFF]; }
    uint32_t lword(uint32_t a) const { return (word(a) << 16) | word(a + 2); }
    void set_word(uint32_t a, uint32_t v) {
        ram[a & 0xFFFF] = static_cast<uint8_t>(v >> 8);
        ram[(a + 1) & 0xFFFF] = static_cast<uint8_t>(v);
    }
    void set_long(uint32_t a, uint32_t v) {
        set_word(a, v >> 16);
        set_word(a + 2, v);
    }
    void load(uint32_t a, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) {
            set_word(a, w);
            a += 2;
        }
    }

    // Supervisor state with the given SR, stacks at 0x8000 (supervisor) and 0x6000 (user), PC at pc.
    void start(uint32_t pc, uint32_t sr = 0x2700) {
        core.state.flag_s = 1;
        core.state.regs[15] = 0x8000;
        core.state.stack_pointers[kUserStack] = 0x6000;
        core.state.stack_pointers[kInterruptStack] = 0x8000;
        core.set_sr(sr);
        core.state.pc = pc;
        core.cycles_remaining = 0;
    }

    // One instruction as a run-time would run it; returns the cycles it charged.
    int32_t step() {
        int32_t before = core.cycles_remaining;
        core.step();
        return before - core.cycles_remaining;
    }

  private:
    static TestMachine& self(void* c) { return *static_cast<TestMachine*>(c); }
};

}  // namespace cpu68k::testing
