// The Corona's bus: 8 KB of RAM at 0x0000, the I/O area at 0x2000-0x7FFF (key matrix, board
// sensors, six output latches and the two-row LCD controller) and the 32 KB ROM window at
// 0x8000-0xFFFF that shows the selected bank. Only the emulated processor goes through here
// (translated code for the addresses that can be I/O); the front end sets the key rows and
// sensors and reads the LCD memory in CorIo directly.
#pragma once

#include <cstdint>

#include "cpu65/core.h"

namespace brisel::corona {

inline constexpr int kKeyRows = 9;  // rows 0-7 of keys; row 8 a line held at 1
inline constexpr int kLcdMemory = 64;

struct CorIo {
    uint8_t lcd_memory[kLcdMemory];  // nibbles: command 1 fills 0-8, 2 fills 16-24, 3 fills 32, 4 fills 48-59
    uint8_t lcd_command;             // the last command nibble
    uint8_t nibble_counter;          // 0: a command is awaited; else the number of the next data nibble
    uint8_t lcd_flag;                // read at 0x2600 bit 5
    uint8_t latch_6400;
    uint8_t latch_2400;
    uint8_t control_latch;  // 0x6600: bits 0-1 ROM bank, bit 2 LCD clock
    uint8_t latch_2600;
    uint8_t select_latch;  // 0x6000: low nibble key row and sensor file, high nibble LCD data
    uint8_t latch_2000;
    uint8_t key_rows[kKeyRows];  // keys held in each row, values 1, 2 and 4
    uint8_t sensors[8];          // file a..h; bit r = a piece on rank r + 1
};

// Puts ROM bank 0-3 into the window (run_loop.cpp): copies it when it changes and raises
// the exit request that makes translated code leave after the write.
void cor_select_bank(int bank);

// One nibble clocked into the LCD controller: a command, or the next data nibble of one.
inline void cor_lcd_clock(CorIo& io, uint8_t nibble) {
    static constexpr uint8_t kDataNibbles[5] = {0, 9, 9, 1, 12};
    if (io.nibble_counter == 0) {
        io.lcd_command = nibble;
        if (nibble >= 1 && nibble <= 4)
            io.nibble_counter = 1;
        else if ((nibble & 0x08) != 0)
            io.lcd_flag = 1;
        return;
    }
    const int c = io.nibble_counter;
    io.lcd_memory[(io.lcd_command - 1) * 16 + c - 1] = nibble;
    io.nibble_counter = c == kDataNibbles[io.lcd_command] ? 0 : static_cast<uint8_t>(c + 1);
}

// Bound to the machine's memory and I/O state. RAM and ROM accesses, nearly all of them, are
// forced inline so that the interpreter's accesses cost no call; the I/O area is left to
// the compiler.
struct CorBus {
    uint8_t* memory = nullptr;
    CorIo* io = nullptr;

    CPU65_INLINE int read(uint16_t address) const {
        // RAM and the ROM window in one unsigned comparison.
        if (static_cast<uint16_t>(address - 0x2000) >= 0x6000) return memory[address];
        return read_io(address);
    }

    CPU65_INLINE void write(uint16_t address, uint8_t value) const {
        if (address < 0x2000) {
            memory[address] = value;
            return;
        }
        write_io(address, value);
    }

    int read_io(uint16_t address) const {
        const uint8_t select = io->select_latch;
        switch (address) {
            case 0x2600:
                return (io->lcd_flag != 0 ? 0x20 : 0x00) | ((io->key_rows[8] & 1) << 7);
            case 0x6600:
                if ((select & 0x08) != 0) return 0x00;
                return (io->key_rows[select & 0x07] << 5) & 0xFF;
            case 0x2400:
                if ((select & 0x08) != 0) return 0xFF;
                return static_cast<uint8_t>(~io->sensors[select & 0x07]);
            default:
                return 0xFF;
        }
    }

    void write_io(uint16_t address, uint8_t value) const {
        switch (address) {
            case 0x2000:
                io->latch_2000 = value;
                break;
            case 0x2400:
                io->latch_2400 = value;
                break;
            case 0x2600:
                io->latch_2600 = value;
                break;
            case 0x6400:
                io->latch_6400 = value;
                break;
            case 0x6000:
                io->select_latch = value;
                break;
            case 0x6200:
                io->lcd_flag = 1;
                io->nibble_counter = 0;
                break;
            case 0x6600:
                // The bank first, then the LCD clock on a rising bit 2.
                cor_select_bank(value & 3);
                if ((value & 0x04) != 0 && (io->control_latch & 0x04) == 0)
                    cor_lcd_clock(*io, static_cast<uint8_t>(io->select_latch >> 4));
                io->control_latch = value;
                break;
            default:
                break;  // open I/O addresses and the ROM window
        }
    }
};

}  // namespace brisel::corona
