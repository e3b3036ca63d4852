// The emulated 65C02's registers and cycle counter, as kept outside translated code.
#pragma once

#include <cstdint>

namespace cpu65 {

// Status register bits.
inline constexpr uint8_t kFlagC = 0x01;
inline constexpr uint8_t kFlagZ = 0x02;
inline constexpr uint8_t kFlagI = 0x04;
inline constexpr uint8_t kFlagD = 0x08;
inline constexpr uint8_t kFlagB = 0x10;
inline constexpr uint8_t kFlagOne = 0x20;  // bit 5, always 1 after an interpreted instruction
inline constexpr uint8_t kFlagV = 0x40;
inline constexpr uint8_t kFlagN = 0x80;

// Vectors.
inline constexpr uint16_t kNmiVector = 0xFFFA;
inline constexpr uint16_t kResetVector = 0xFFFC;
inline constexpr uint16_t kIrqVector = 0xFFFE;

// One per machine. Field order is fixed: A, X, Y, S, P, PC, cycles, extra_cycles.
struct Cpu65Block {
    uint8_t A;
    uint8_t X;
    uint8_t Y;
    uint8_t S;  // the stack byte it designates is at 0x0100 + S
    uint8_t P;  // N V 1 B D I Z C
    uint16_t PC;
    uint64_t cycles;       // machine cycles since power-on; only ever increased by the core
    int32_t extra_cycles;  // extra cycles of the instruction being interpreted
};

}  // namespace cpu65
