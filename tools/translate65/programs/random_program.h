// Randomly generated 65C02 programs for the differential harnesses, by default on the
// Victoria's memory map (RAM 0x0000-0x0FFF, bus side 0x1000-0x7FFF, ROM from 0x8000): loops, subroutine
// calls, computed jumps, self-modified return addresses, decimal mode, masked sections,
// busy waits on the interrupt's counter, and I/O reads and writes by every addressing mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace translate65::programs {

struct GeneratedProgram {
    std::vector<uint8_t> rom;  // 32 KB at 0x8000 (two banks: 64 KB, bank 0 first)
    uint16_t hook = 0;         // the main loop's first instruction
    uint16_t irq = 0;          // the interrupt routine
};

// The memory map the programs are written for: RAM from 0x0000 up to bus_first (data kept
// below 0x0F00, so a RAM mirror above 0x1000 also fits), the bus side from bus_first up to
// rom_first, ROM from rom_first (the code itself always lies at 0x8000-0xFFFF).
struct ProgramMap {
    uint16_t rom_first = 0x8000;
    uint16_t bus_first = 0x1000;
};

// Deterministic for a seed and map; false with a message if assembling failed.
bool make_random_program(uint64_t seed, GeneratedProgram& out, std::string& error);
bool make_random_program(uint64_t seed, const ProgramMap& map, GeneratedProgram& out, std::string& error);

// The worked examples of the Victoria's translation at their own addresses, with a main
// loop at 0x8000 that runs them and an interrupt routine at 0x8F00.
bool make_example_program(GeneratedProgram& out, std::string& error);

// The worked examples of the two-bank translation (RAM 0x0000-0x1FFF, bus side 0x2000-0x7FFF,
// a bank latch at 0x6600, two ROM banks in the window 0x8000-0xFFFF): rom holds the 64 KB
// image, bank 0 first, with the reset at 0xF3E1 and the IRQ routine at 0xFBF3 in bank 0.
bool make_two_bank_examples(GeneratedProgram& out, std::string& error);

// The worked examples of the first-generation translation (the MM IV's memory map: RAM
// 0x0000-0x1FFF, bus side 0x2000-0x3FFF, 0xFF-filled 0x4000-0x7FFF, ROM from 0x8000) at their
// own addresses, with a main loop at 0x8000 that runs them and an NMI routine at 0x8F00.
// ranges receives the translate ranges of its code, as a description's "translate" value.
bool make_first_generation_examples(GeneratedProgram& out, std::string& ranges, std::string& error);

}  // namespace translate65::programs
