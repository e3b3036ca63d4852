// The Varlo65 C's bus: the MM IV board (machines/common/mm4_family_bus.h) over the unit's
// memory array and board I/O state.
//
//   0x0000-0x1FFF  RAM             0x4000-0x7FFF  HG440 module (0xFF without one), read-only
//   0x2000-0x3FFF  board I/O       0x8000-0xFFFF  firmware ROM, read-only
//
// varlo_bus_read / varlo_bus_write serve the interpreter (every access, opcode fetch
// included); varlo_xlate_read / varlo_xlate_write serve translated code for addresses it
// computes at run time. Both pairs have the same effect for every address: the I/O block
// goes to the board, everything else is the memory array, and writes at 0x4000 and above
// are dropped.
#pragma once

#include <cstdint>

#include "machines/common/mm4_family_bus.h"

namespace brisel::varlo65 {

struct VarloBinding {
    static inline uint8_t* memory();
    static inline machines::Mm4IoState& io();
};
using VarloBus = machines::Mm4BoardBus<VarloBinding>;

inline int varlo_bus_read(uint16_t address) { return VarloBus::read(address); }
inline void varlo_bus_write(uint16_t address, uint8_t value) { VarloBus::write(address, value); }

// The routines of translated code: the I/O block through the bus, the rest in the array.
inline uint8_t varlo_xlate_read(uint16_t address) {
    if (static_cast<uint16_t>(address - machines::kMm4IoFirst) <=
        machines::kMm4IoLast - machines::kMm4IoFirst)
        return static_cast<uint8_t>(VarloBus::read(address));
    return VarloBinding::memory()[address];
}
inline void varlo_xlate_write(uint16_t address, uint8_t value) {
    if (address < machines::kMm4IoFirst)
        VarloBinding::memory()[address] = value;
    else if (address <= machines::kMm4IoLast)
        VarloBus::write(address, value);
}

}  // namespace brisel::varlo65
