// Flat-RAM test machines: a plain 64 KB bus, and one that records every access.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu65/core.h"

namespace cpu65::test {

struct FlatBus {
    uint8_t* memory = nullptr;
    int read(uint16_t address) const { return memory[address]; }
    void write(uint16_t address, uint8_t value) const { memory[address] = value; }
};

struct BusAccess {
    char kind;  // 'R' or 'W'
    uint16_t address;
    uint8_t value;
    bool operator==(const BusAccess&) const = default;
};

std::string describe(const std::vector<BusAccess>& trace);

struct RecordingBus {
    uint8_t* memory = nullptr;
    std::vector<BusAccess>* trace = nullptr;
    int read(uint16_t address) const {
        trace->push_back({'R', address, memory[address]});
        return memory[address];
    }
    void write(uint16_t address, uint8_t value) const {
        trace->push_back({'W', address, value});
        memory[address] = value;
    }
};

// A core on a recording bus over its own 64 KB, for single-instruction cases.
struct RecordingMachine {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);
    std::vector<BusAccess> trace;
    Cpu65Core<RecordingBus> core{RecordingBus{memory.data(), &trace}};

    void load(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) memory[address++] = b;
    }
};

}  // namespace cpu65::test
