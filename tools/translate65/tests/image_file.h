// Reading a test image: a whole file of at most 64 KB.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace translate65::harness {

inline bool read_image(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (out.size() > 0x10000) return false;
    out.resize(0x10000, 0);
    return true;
}

// A ROM image placed at base in an otherwise zero 64 KB memory.
inline bool read_rom(const std::string& path, uint16_t base, std::vector<uint8_t>& out) {
    std::vector<uint8_t> rom;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    rom.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (rom.size() + base > 0x10000) return false;
    out.assign(0x10000, 0);
    std::copy(rom.begin(), rom.end(), out.begin() + base);
    return true;
}

}  // namespace translate65::harness
