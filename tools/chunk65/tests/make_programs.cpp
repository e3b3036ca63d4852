// chunk65_programs: writes the chunk translator's generated test images with their chunk
// descriptions: random programs on the Forte A's memory map (RAM 0x0000-0x0FFF, bus side
// 0x1000-0x1FFF, ROM from 0x2000, code at 0x8000) under a fast synthetic tick, and the
// worked-examples image (its description is kept in the source tree).
//
//   chunk65_programs --output-dir DIR --count N
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <fstream>
#include <string>
#include <vector>

#include "tools/translate65/programs/random_program.h"

namespace {

bool write(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

// The worked examples at their addresses in a 64 KB image (ROM from 0x2000):
//   0x4000 LDA $02F8,X; CLC; ADC #1; STA $02F8,X; DEX; BNE 0x4000; JMP 0x5ED0 (margin 17)
//   0x4100 LDA $02F0,Y; STA $02F0,Y; JMP 0x5ED0
//   0x40F0 BNE +2 (same page); 0x40F4 NOP NOP; 0x40F6 BNE to 0x4120 (next page)
//   0x4120 NOP; JMP 0x5ED0
//   0x4200 JSR 0x4300; JMP 0x5ED0; 0x4300 BRK, its byte, RTS (the BRK's RTI returns there)
//   0x5ED0 BRA 0x5ED0, 0x5F3A BRA 0x5F3A (idle loops)
//   0x6000 the interrupt routine: INC $E0; RTI
std::vector<uint8_t> examples() {
    std::vector<uint8_t> m(0x10000, 0xEA);
    auto at = [&](unsigned a, std::initializer_list<int> bytes) {
        for (int b : bytes) m[a++] = static_cast<uint8_t>(b);
    };
    at(0x4000, {0xBD, 0xF8, 0x02, 0x18, 0x69, 0x01, 0x9D, 0xF8, 0x02, 0xCA, 0xD0, 0xF4, 0x4C, 0xD0, 0x5E});
    at(0x4100, {0xB9, 0xF0, 0x02, 0x99, 0xF0, 0x02, 0x4C, 0xD0, 0x5E});
    at(0x40F0, {0xD0, 0x02, 0xEA, 0xEA, 0xEA, 0xEA, 0xD0, 0x28, 0x4C, 0xD0, 0x5E});
    at(0x4120, {0xEA, 0x4C, 0xD0, 0x5E});
    at(0x4200, {0x20, 0x00, 0x43, 0x4C, 0xD0, 0x5E});
    at(0x4300, {0x00, 0x00, 0x60});
    at(0x5ED0, {0x80, 0xFE});
    at(0x5F3A, {0x80, 0xFE});
    at(0x6000, {0xE6, 0xE0, 0x40});
    at(0x8000, {0x58, 0x4C, 0xD0, 0x5E});  // reset: CLI, into the idle loop
    at(0xFFFC, {0x00, 0x80, 0x00, 0x60});
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    int count = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--output-dir")
            dir = argv[i + 1];
        else if (arg == "--count")
            count = std::atoi(argv[i + 1]);
    }
    if (dir.empty() || count < 0 || count > 100) {
        std::fprintf(stderr, "usage: chunk65_programs --output-dir DIR --count N (0-100)\n");
        return 2;
    }
    std::string error;
    for (int k = 0; k < count; ++k) {
        translate65::programs::GeneratedProgram p;
        translate65::programs::ProgramMap map;
        map.rom_first = 0x2000;
        if (!translate65::programs::make_random_program(2000 + static_cast<uint64_t>(k), map, p, error)) {
            std::fprintf(stderr, "chunk65_programs: program %d: %s\n", k, error.c_str());
            return 1;
        }
        const std::string name = "rand_" + std::to_string(k);
        const std::string description =
            "# Generated random test program " + std::to_string(k) + "\nprefix crand" + std::to_string(k) +
            "\nnamespace chunk65::tests::crand" + std::to_string(k) +
            "\nimage_base 0x8000\nram 0x0000-0x0FFF\nrom 0x2000-0xFFFF\nchunks 3\nhot_cap 150\nhot " +
            hex(p.hook) + "\nirq_tick 7001 4 55\nbank 0\ntranslate 0x8000-0xFFFF\nentry 0x8000 " +
            hex(p.irq) + "\nhook " + hex(p.hook) + "\n";
        if (!write(dir + "/" + name + ".bin", p.rom.data(), p.rom.size()) ||
            !write(dir + "/" + name + ".c65", description.data(), description.size())) {
            std::fprintf(stderr, "chunk65_programs: cannot write into %s\n", dir.c_str());
            return 1;
        }
    }
    const std::vector<uint8_t> ex = examples();
    if (!write(dir + "/examples.bin", ex.data(), ex.size())) {
        std::fprintf(stderr, "chunk65_programs: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
