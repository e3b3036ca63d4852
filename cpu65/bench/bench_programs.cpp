/*
 * Supplies 64 KB memory images for timing the interpreter, one read from a file and one assembled
 * byte by byte into a zeroed buffer.
 */
#include "cpu65/bench/bench_programs.h"

#include <fstream>
#include <string>

namespace cpu65::bench {

bool load_functional_test(std::vector<uint8_t>& memory) {
    std::ifstream in(std::string(BRISEL_TESTDATA_DIR) + "/6502/6502_functional_test.bin", std::ios::binary);
    if (!in) return false;
    memory.assign(0x10000, 0);
    in.read(reinterpret_cast<char*>(memory.data()), 0x10000);
    // A file shorter than 64 KB also gives false, but by then memory has been resized and partly
    // filled.
    return in.gcount() == 0x10000;
}

std::vector<uint8_t> arithmetic_loop_image() {
    std::vector<uint8_t> memory(0x10000, 0);
    const uint8_t program[] = {
        0x18,              // 0200 CLC
        0xA5, 0x10,        // 0201 LDA $10
        0x69, 0x07,        // 0203 ADC #$07
        0x85, 0x10,        // 0205 STA $10
        0xA5, 0x11,        // 0207 LDA $11
        0xE5, 0x12,        // 0209 SBC $12
        0x85, 0x11,        // 020B STA $11
        0x26, 0x13,        // 020D ROL $13
        0xBD, 0x00, 0x03,  // 020F LDA $0300,X
        0x65, 0x14,        // 0212 ADC $14
        0x85, 0x14,        // 0214 STA $14
        0xE8,              // 0216 INX
        0xD0, 0xE7,        // 0217 BNE $0200
        0xC8,              // 0219 INY
        0x4C, 0x00, 0x02,  // 021A JMP $0200
    };
    for (size_t i = 0; i < sizeof program; ++i) memory[0x0200 + i] = program[i];
    // LDA $0300,X walks this table; 37 is odd, so the 256 bytes are all different and A and the
    // flags keep changing.
    for (int i = 0; i < 256; ++i) memory[0x0300 + i] = static_cast<uint8_t>(i * 37);
    memory[0x12] = 3;
    return memory;
}

}  // namespace cpu65::bench
