// Small hand-assembled images for the run-time and panel tests: a 64 KB image whose ROM
// part holds the bytes placed, with the reset and IRQ vectors set.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace brisel::fortea::test {

struct TestImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x10000, 0xEA);

    TestImage(uint16_t reset, uint16_t irq) {
        bytes[0xFFFC] = static_cast<uint8_t>(reset);
        bytes[0xFFFD] = static_cast<uint8_t>(reset >> 8);
        bytes[0xFFFE] = static_cast<uint8_t>(irq);
        bytes[0xFFFF] = static_cast<uint8_t>(irq >> 8);
    }
    TestImage& at(uint16_t address, std::initializer_list<uint8_t> code) {
        for (uint8_t b : code) bytes[address++] = b;
        return *this;
    }
};

}  // namespace brisel::fortea::test
