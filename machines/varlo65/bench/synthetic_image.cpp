// varlo65_synthetic_image: writes a synthetic 32 KB image of straight 65C02 code at
// 0x8000 on the Varlo65 C's memory map (RAM 0x0000-0x1FFF, the board's I/O 0x2000-0x3FFF,
// read-only memory above), for measuring what one translated function of a given number
// of units costs to compile. The code cycles through a mix of the firmware's kinds of
// instruction: zero-page and absolute RAM, indexed and pointer reads, ROM tables, bus
// reads and writes, decimal-capable arithmetic, short forward branches, calls of one
// routine at 0xFE00 (INX, RTS), and ends with an RTS. It is never run.
//
//   varlo65_synthetic_image --units N --image FILE --ranges FILE
// FILE of --ranges receives the description lines of the code ("translate", "entry").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned kBase = 0x8000;
constexpr unsigned kRoutine = 0xFE00;

// The instruction mix, each entry one instruction; a branch skips exactly the entry after it.
const std::vector<std::vector<uint8_t>> kMix = {
    {0xA5, 0x40},                            // LDA $40
    {0x69, 0x05},                            // ADC #5
    {0x85, 0x41},                            // STA $41
    {0xBD, 0x00, 0x03},                      // LDA $0300,X
    {0xC9, 0x10},                            // CMP #$10
    {0xD0, 0x02},                            // BNE over the next
    {0xA2, 0x01},                            // LDX #1
    {0xB1, 0x44},                            // LDA ($44),Y
    {0x8D, 0x10, 0x03},                      // STA $0310
    {0xE6, 0x42},                            // INC $42
    {0x39, 0x00, 0xD7},                      // AND $D700,Y (a ROM table)
    {0x0A},                                  // ASL A
    {0xAA},                                  // TAX
    {0x20, kRoutine & 0xFF, kRoutine >> 8},  // JSR the routine
    {0x2C, 0x00, 0x38},                      // BIT $3800 (the bus)
    {0x90, 0x03},                            // BCC over the next
    {0x8D, 0x00, 0x30},                      // STA $3000 (the bus)
    {0xCA},                                  // DEX
    {0x6D, 0x29, 0xF8},                      // ADC $F829 (a constant ROM byte)
    {0xE5, 0x43},                            // SBC $43
    {0x99, 0x00, 0x04},                      // STA $0400,Y
    {0x48},                                  // PHA
    {0x68},                                  // PLA
    {0xF0, 0x00},                            // BEQ to the next
};

bool write(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    long units = 0;
    std::string image_path, ranges_path;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--units") == 0) units = std::strtol(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--image") == 0) image_path = argv[i + 1];
        if (std::strcmp(argv[i], "--ranges") == 0) ranges_path = argv[i + 1];
    }
    if (units < 3 || image_path.empty() || ranges_path.empty()) {
        std::fprintf(stderr, "usage: varlo65_synthetic_image --units N --image FILE --ranges FILE\n");
        return 1;
    }
    std::vector<uint8_t> rom(0x8000, 0xFF);
    unsigned pc = kBase;
    // units - 3 of the mix, the closing RTS and the routine's two.
    for (long n = 0; n + 3 < units; ++n) {
        const std::vector<uint8_t>& in = kMix[static_cast<size_t>(n) % kMix.size()];
        if (pc + in.size() + 1 >= kRoutine) {
            std::fprintf(stderr, "varlo65_synthetic_image: %ld units do not fit below 0x%04X\n", units,
                         kRoutine);
            return 1;
        }
        for (uint8_t b : in) rom[pc++ - kBase] = b;
    }
    const unsigned last = pc;
    rom[pc++ - kBase] = 0x60;          // RTS
    rom[kRoutine - kBase] = 0xE8;      // INX
    rom[kRoutine + 1 - kBase] = 0x60;  // RTS
    for (unsigned v = 0xFFFA; v < 0x10000; v += 2) {
        rom[v - kBase] = kBase & 0xFF;
        rom[v + 1 - kBase] = kBase >> 8;
    }
    char ranges[128];
    std::snprintf(ranges, sizeof ranges, "translate 0x%04X-0x%04X 0x%04X-0x%04X\nentry 0x%04X 0x%04X\n",
                  kBase, last, kRoutine, kRoutine + 1, kBase, kRoutine);
    if (!write(image_path, rom.data(), rom.size()) || !write(ranges_path, ranges, std::strlen(ranges))) {
        std::fprintf(stderr, "varlo65_synthetic_image: cannot write %s or %s\n", image_path.c_str(),
                     ranges_path.c_str());
        return 1;
    }
    return 0;
}
