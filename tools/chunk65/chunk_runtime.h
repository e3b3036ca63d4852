// What translated chunk code and the unit that runs it share: the machine state the chunks
// work on (reached through pointers the unit fixes once), the form of a chunk translation
// (block and chunk index tables, the chunk functions) and the periodic interrupt's timing.
// Included by generated sources and by the units that run them.
#pragma once

#include <cstdint>

#include "cpu65/cpu65_block.h"

namespace chunk65 {

// The state a chunk loads at entry and writes back at every exit.
struct ChunkMachine {
    cpu65::Cpu65Block* cpu;
    uint8_t* memory;  // the 64 KB address space
    uint64_t* irq_tick;
    uint64_t* nodes;
};

// A chunk function: runs until `limit` (0) or until a PC another chunk holds (1).
using ChunkFn = int (*)(uint64_t limit);

inline constexpr uint16_t kNoBlock = 0xFFFF;
inline constexpr uint8_t kNoChunk = 0xFF;

struct ChunkTranslation {
    const uint16_t* block_index;  // 65,536 block numbers, kNoBlock where none starts
    const uint8_t* chunk_index;   // 65,536 chunk numbers, kNoChunk where none
    const ChunkFn* chunks;
    int chunk_count;
};

// Periodic interrupt: tick n is due at ceil(n * period_num / period_den) and its line is
// held for `window` cycles.
struct TickRule {
    uint64_t period_num;
    uint64_t period_den;
    uint64_t window;
    constexpr uint64_t due(uint64_t n) const { return (n * period_num + period_den - 1) / period_den; }
};

// The counters the interpreter loop keeps beside the processor.
struct LoopCounters {
    uint64_t* irq_tick;
    uint64_t* nodes;
    uint64_t* passages;      // entries into the loop
    uint64_t* instructions;  // instructions it ran
};

// The interpreter loop of the chunk run-time, for a unit's core: counts one passage, then
// per turn tests the limit, the tick (a finished tick dropped, a due one entered by
// enter_irq while I is clear), counts a node before the hook PC's instruction and runs one
// instruction; 0 once cycles >= limit, 1 as soon as the PC is translated. With no tick
// rule there is no periodic interrupt; hook_pc -1 counts nothing.
template <class Core, class EnterIrq>
int interpreter_loop(Core& core, const LoopCounters& k, const TickRule* tick, int hook_pc,
                     const uint16_t* block_index, uint64_t limit, EnterIrq enter_irq) {
    cpu65::Cpu65Block& cpu = core.cpu;
    ++*k.passages;
    for (;;) {
        if (cpu.cycles >= limit) return 0;
        bool run = true;
        if (tick != nullptr) {
            const uint64_t due = tick->due(*k.irq_tick);
            if (cpu.cycles >= due) {
                if (cpu.cycles >= due + tick->window) {
                    ++*k.irq_tick;  // finished, taken or lost
                    run = false;
                } else if ((cpu.P & cpu65::kFlagI) == 0) {
                    enter_irq();
                    run = false;
                }
            }
        }
        if (run) {
            if (cpu.PC == hook_pc) ++*k.nodes;
            core.cpu65_interpret();
            ++*k.instructions;
        }
        if (block_index[cpu.PC] != kNoBlock) return 1;
    }
}

// Runs to the target: the chunk holding the PC, or the interpreter loop, until one of them
// reaches the target.
template <class Loop>
void run_until(const ChunkTranslation& t, const cpu65::Cpu65Block& cpu, uint64_t target, Loop loop) {
    for (;;) {
        const uint8_t c = t.chunk_index[cpu.PC];
        const int more = c != kNoChunk ? t.chunks[c](target) : loop(target);
        if (more == 0) return;
    }
}

}  // namespace chunk65
