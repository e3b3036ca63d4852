// The ROM window of a handler-table machine with two switchable ROM banks: selecting a bank
// puts its bytes into the window of the emulated memory (banks beyond the image show 0xFF
// bytes), points table lookups at its table copy through the bank offset (bit 0 of the
// bank number), and raises the exit request, so that translated code that wrote the bank
// latch leaves at its next instruction and the run loop goes on in the new bank.
#pragma once

#include <cstdint>
#include <cstring>

#include "cpu65/machine_block.h"

namespace cpu65 {

struct RomBanks {
    const uint8_t* image = nullptr;  // bank 0 first, then bank 1 (null: none, the window shows 0xFF)
    uint16_t window = 0x8000;        // first address of the window
    uint32_t bank_size = 0x8000;     // bytes of one bank, the window's size
};

// Puts bank (0-3) into the window of block; current holds the bank now in it. Returns false,
// changing nothing, when that bank is in the window already.
inline bool select_rom_bank(MachineBlockTwoBanks& block, const RomBanks& banks, uint8_t& current, int bank) {
    if (bank == current) return false;
    current = static_cast<uint8_t>(bank);
    block.exit_request = 1;
    block.bank_offset = (bank & 1) != 0 ? kAddressSpace : 0;
    uint8_t* window = block.memory + banks.window;
    if (bank < MachineBlockTwoBanks::kBankCount && banks.image != nullptr)
        std::memcpy(window, banks.image + static_cast<size_t>(bank) * banks.bank_size, banks.bank_size);
    else
        std::memset(window, 0xFF, banks.bank_size);
    return true;
}

}  // namespace cpu65
