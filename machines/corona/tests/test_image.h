// Small two-bank test programs for the run-time and bus tests: a 64 KB image (bank 0 first)
// with bytes placed at emulated addresses of either bank, and the machine powered on with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "machines/corona/machine.h"

namespace brisel::corona::test {

class TestImage {
  public:
    TestImage() : bytes_(kImageSize, 0xEA) {
        // Both banks: reset to 0x8000, NMI and IRQ to 0x8100.
        for (int bank = 0; bank < 2; ++bank) {
            put(bank, 0xFFFA, {0x00, 0x81, 0x00, 0x80, 0x00, 0x81});
            put(bank, 0x8100, {0x40});  // RTI
        }
    }
    TestImage& put(int bank, uint16_t address, std::initializer_list<uint8_t> code) {
        size_t at = static_cast<size_t>(bank) * kBankSize + (address - kRomBase);
        for (uint8_t b : code) bytes_[at++] = b;
        return *this;
    }
    const uint8_t* data() const { return bytes_.data(); }

  private:
    std::vector<uint8_t> bytes_;
};

// Power-on state of the hardware with the image (its bytes must outlive the run).
inline CorMachine& power_on(const TestImage& image) {
    cor_hardware_reset(image.data());
    return cor_machine();
}

}  // namespace brisel::corona::test
