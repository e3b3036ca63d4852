// Reader for the single-instruction oracle files: initial state, final state and bus
// transactions of each test (layout in the test data's README).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cpu68k::testing {

struct OracleState {
    uint32_t d[8];
    uint32_t a[7];
    uint32_t usp, ssp, sr, pc;
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint16_t>> ram;  // word address, word (high byte even)
};

struct OracleCase {
    std::string name;
    OracleState initial, final;
    uint32_t cycles = 0;
    bool address_error = false;  // a transaction reports an address error
};

// Reads a whole file; returns false with a reason when it is absent or malformed.
bool read_oracle_file(const std::string& path, std::vector<OracleCase>& cases, std::string& error);

}  // namespace cpu68k::testing
