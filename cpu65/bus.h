// The two operations by which a core reaches emulated memory and I/O.
//
// A core is a template over its bus type, so a machine's bus calls inline into the
// interpreter: no virtual call and no indirect call per access. A bus type provides
//   int  read(uint16_t address)             the byte seen there (only the low 8 bits count)
//   void write(uint16_t address, uint8_t)   one byte written
// FunctionPointerBus is the alternative binding, a per-instance pair of plain function
// pointers; the benchmark measures both (the template binding is the faster one).
#pragma once

#include <cstdint>

namespace cpu65 {

struct FunctionPointerBus {
    int (*read_fn)(uint16_t address) = nullptr;
    void (*write_fn)(uint16_t address, uint8_t value) = nullptr;

    int read(uint16_t address) const { return read_fn(address); }
    void write(uint16_t address, uint8_t value) const { write_fn(address, value); }
};

}  // namespace cpu65
